// The marker file "<package>.db" found beside a package: its version and
// MD5 decide whether the package is kept.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Common/package_marker.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PackageMarker marker = ParsePackageMarker(text);
  FUZZ_CHECK(marker.version.size() + marker.md5.size() <= size);
  if (text.substr(0, text.find('\n')).find("###") == std::string_view::npos)
    FUZZ_CHECK(marker.version.empty() && marker.md5.empty());
  return 0;
}
