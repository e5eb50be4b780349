/*
 * Takes the marker's first line, minus a trailing carriage return, and splits it at the first
 * "###" into a UTF-8-decoded version and MD5.
 */
#include "Common/package_marker.h"

#include "platform/utf8.h"

PackageMarker ParsePackageMarker(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t split = line.find("###");
  if (split == std::string_view::npos) return {};
  return {platform::FromUtf8(line.substr(0, split)),
          platform::FromUtf8(line.substr(split + 3))};
}
