#pragma once
// What the header blocks of a length probe say: the remote length, the CDN's
// cache status and where the file moved.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace probe_header {

// Content-Range's total when there is one (a ranged answer's Content-Length
// is the range's), else Content-Length; 0 when neither names a number.
std::int64_t Length(std::string_view header);

// Cloudflare's cache status (leading blank kept) with the data-centre code
// of its CF-RAY, or else another CDN's X-Cache value with an empty code.
struct CdnStatus {
  std::string status;
  std::string code;
  bool cloudflare = false;
};
std::optional<CdnStatus> FindCdnStatus(std::string_view header);

// The Location line's value; nothing without one.
std::optional<std::string_view> Location(std::string_view header);

// A relative place resolved against the URL that was asked for, as libcurl
// resolves it when it follows one.
std::string ResolveLocation(const std::string& base, std::string_view location);

}  // namespace probe_header
