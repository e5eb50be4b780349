// Fetching the downloader information from the update server.
#include <curl/curl.h>
#include <easylogging++.h>

#include "config/CConfigure.h"
#include "config/download_info_query.h"
#include "config/endpoints.h"
#include "download/CLibcurlTool.h"
#include "platform/system_facts.h"
#include "system/os_info.h"
#include "system/settings_file.h"
#include "telemetry/SingleUserLog.h"

// Sends one GET built from the language, downloader and site ids, the OS age, the test-environment
// flag and the current endpoints. It always returns 1. The result shows only in answerXml, which
// is replaced only when the body holds a downloader element, so a failed query leaves any earlier
// answer for parseDownloadInfoXml.
int CConfigure::getDownloadInfoXml(bool synchronous) {
  const std::uint64_t startTick = platform::Facts().TickCount();
  float osVersion = 0;
  const std::string osName = GetOsName(osVersion);

  const DownloadInfoQuery query = MakeDownloadInfoQuery(
      Language_id, Downloader_id, Site_id, OlderThanWindows10(), FuntionImpl::TestEnv(),
      GetEndpoints());
  queryUrl = query.url;

  std::string body;
  CURLcode result;
  {
    CLibcurlTool tool;
    result = tool.httpGet(queryUrl, body, false);
  }
  CSingleUserLog& userLog = CSingleUserLog::GetInstance();
  // Only host resolution (DL003) and timeout (DL002) are reported as flow errors; other curl
  // failures are only logged below.
  if (result == CURLE_COULDNT_RESOLVE_HOST) {
    userLog.AddUserLog("Other", "FlowError", "DL003");
  } else if (result == CURLE_OPERATION_TIMEDOUT) {
    userLog.AddUserLog("Other", "FlowError", "DL002");
  }
  LOG(INFO) << " GetCbsInfo New interface(" << query.flavour << "): " << result << ", "
            << body.size() << ", " << osName << ", " << osVersion;

  // Whole seconds, truncated: 2999 ms of ticks gives 2. The event name tells synchronous from
  // asynchronous queries.
  const auto seconds = static_cast<int>((platform::Facts().TickCount() - startTick) / 1000);
  userLog.AddUserLog("Other", synchronous ? "SyncGetCbsTime" : "AsyncGetCbsTime",
                     std::to_string(seconds).c_str());

  if (std::optional<std::string> answer = ExtractDownloaderElement(body)) answerXml = std::move(answer);
  return 1;
}
