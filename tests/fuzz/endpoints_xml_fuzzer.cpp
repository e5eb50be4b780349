// "configure/endpoints.xml" of a skin: service base URLs and trust anchors.
// A document that does not load leaves the endpoints as they were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/endpoints.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetEndpoints();
  const Endpoints defaults = GetEndpoints();
  std::string error;
  const bool loaded =
      LoadEndpointsXml(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!loaded) FUZZ_CHECK(!error.empty() && GetEndpoints() == defaults);
  return 0;
}
