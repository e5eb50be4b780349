// The update server's downloader information answer, body as received:
// the <Downloader> element is cut out and merged into a configuration record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/CConfigure.h"
#include "config/download_info_query.h"
#include "config/endpoints.h"
#include "fuzz_check.h"
#include "scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The process's event log, which the merge touches, sends nowhere.
  static const bool kIsolated = [] {
    fuzz::ScratchDir();
    PointAllEndpointsAt("http://127.0.0.1:9");
    return true;
  }();
  (void)kIsolated;
  const std::string body(reinterpret_cast<const char*>(data), size);
  CConfigure configure(180, 1033, 93);
  configure.answerXml = ExtractDownloaderElement(body);
  if (configure.answerXml) {
    FUZZ_CHECK(configure.answerXml->starts_with("<Downloader>"));
    FUZZ_CHECK(configure.answerXml->ends_with("</Downloader>"));
  }
  const bool merged = configure.parseDownloadInfoXml();
  FUZZ_CHECK(configure.loadState == (merged ? 2 : 1));
  FUZZ_CHECK(configure.downloadUrls.size() <= 2);
  configure.printContent();
  return 0;
}
