/*
 * Reads the header text of a length probe field by field. Each query searches the whole text for a
 * field name at a line start, so when the text holds several header blocks, the first matching
 * line wins. Length and FindCdnStatus return what they find; Location and ResolveLocation together
 * give the URL the file moved to.
 */
#include "download/probe_header.h"

#include <curl/curl.h>

#include <memory>

#include "download/header_text.h"

namespace probe_header {

namespace {

using header_text::FindName;
using header_text::LeadingNumber;
using header_text::LineEnd;
using header_text::RawValue;
using header_text::Value;

constexpr std::size_t kNotFound = std::string_view::npos;

bool IsAbsoluteUrl(std::string_view url) {
  const std::size_t scheme = url.find("://");
  return scheme != kNotFound && url.find_first_of("/?#") > scheme;
}

}  // namespace

std::int64_t Length(std::string_view header) {
  const std::size_t range = FindName(header, "Content-Range:");
  if (range != kNotFound) {
    const std::string_view line = RawValue(header, range);
    const std::size_t slash = line.find('/');
    // Only the total after the slash counts: "bytes 0-0/5000" gives 5000, and a total of "*" gives
    // 0.
    return slash == kNotFound ? 0 : LeadingNumber(line.substr(slash + 1));
  }
  const std::size_t length = FindName(header, "Content-Length:");
  if (length == kNotFound) return 0;
  return LeadingNumber(Value(header, length + std::string_view("Content-Length:").size()));
}

std::optional<CdnStatus> FindCdnStatus(std::string_view header) {
  const std::size_t cacheStatus = FindName(header, "CF-Cache-Status:");
  const std::size_t ray = FindName(header, "CF-RAY:");
  // The dash is searched only inside the CF-RAY line and past its 7-character name, so a value
  // without a dash cannot borrow one from a later line; "CF-RAY: abc-XYZ" gives the code "XYZ".
  const std::size_t rayEnd = ray == kNotFound ? kNotFound : LineEnd(header, ray);
  const std::size_t dash =
      ray == kNotFound ? kNotFound : header.substr(0, rayEnd).find('-', ray + 7);
  if (cacheStatus != kNotFound && dash != kNotFound) {
    // The status is the raw rest of its line, leading blank included. Both the status and the code
    // must be present for a Cloudflare result.
    return CdnStatus{std::string(RawValue(header, cacheStatus + 16)),
                     std::string(header.substr(dash + 1, rayEnd - dash - 1)), true};
  }
  // This is reached only when Cloudflare's pair is incomplete. The name includes its space, so the
  // offset of 9 skips "X-Cache: " in full.
  const std::size_t xCache = FindName(header, "X-Cache: ");
  if (xCache == kNotFound) return std::nullopt;
  return CdnStatus{std::string(Value(header, xCache + 9)), "", false};
}

std::optional<std::string_view> Location(std::string_view header) {
  const std::size_t location = FindName(header, "Location:");
  if (location == kNotFound) return std::nullopt;
  return Value(header, location + 9);
}

std::string ResolveLocation(const std::string& base, std::string_view location) {
  std::string target(location);
  // An absolute URL is returned as it is, without libcurl.
  if (IsAbsoluteUrl(target)) return target;
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  char* resolved = nullptr;
  // Setting the relative place on a handle that already holds the base resolves it. If any step
  // fails, the location is returned unchanged.
  if (url && curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url.get(), CURLUPART_URL, target.c_str(), 0) == CURLUE_OK &&
      curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) == CURLUE_OK) {
    target = resolved;
    curl_free(resolved);
  }
  return target;
}

}  // namespace probe_header
