// Header lines from a server: the block a length probe collects (length,
// CDN status, where the file moved) and, line by line, what the ranged
// download's header callback accepts before a body byte is written. The
// ranged task belongs to a file of the length the probe read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "download/CLibcurlTool.h"
#include "download/probe_header.h"
#include "fuzz_check.h"

namespace {

class Worker final : public DownloadWorker {
 public:
  CTask* currentTask() override { return &task; }
  std::FILE* packageFile() override { return nullptr; }
  CTask task;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view header(reinterpret_cast<const char*>(data), size);
  const std::int64_t length = probe_header::Length(header);
  FUZZ_CHECK(length >= 0);
  if (const auto cdn = probe_header::FindCdnStatus(header)) {
    FUZZ_CHECK(cdn->status.size() + cdn->code.size() <= size);
  }
  if (const std::optional<std::string_view> location = probe_header::Location(header)) {
    probe_header::ResolveLocation("http://127.0.0.1:9/files/package.exe?v=1", *location);
  }

  Worker worker;
  worker.task.contentLength = length;
  worker.task.EndPos = length;
  worker.beginTransfer(0);
  for (std::size_t from = 0; from < header.size();) {
    const std::size_t end = std::min(header.find('\n', from), header.size() - 1) + 1;
    std::string line(header.substr(from, end - from));
    const std::size_t taken = CLibcurlTool::HeaderCallback(line.data(), 1, line.size(), &worker);
    FUZZ_CHECK(taken == 0 || taken == line.size());
    if (taken == 0) break;
    from = end;
  }
  return 0;
}
