// Any bytes as a crash dump: the report must come out or fail with an
// error, never crash or hang. Built with -DSTUB_FUZZERS=ON (see the top
// CMakeLists.txt); the seed corpus is corpus/minidump/, where every input
// that once went wrong stays as a regression case.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "crash_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ostringstream report;
  stubctl::ReportCrashDump({std::vector<std::uint8_t>(data, data + size), "input"}, "", report);
  return 0;
}
