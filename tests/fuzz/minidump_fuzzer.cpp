// Any bytes as a crash dump for `stubctl crash-report`: the report must
// come out or fail with an error, never crash or hang. The crash report
// tests' dumps (tests/crash_report/corpus/minidump/) seed it as well.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "crash_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ostringstream report;
  stubctl::ReportCrashDump({std::vector<std::uint8_t>(data, data + size), "input"}, "", report);
  return 0;
}
