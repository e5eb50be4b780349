// The length probe: the header of the remote file, its CDN status, and the
// redirect targets it names.
#include <easylogging++.h>

#include <optional>
#include <string_view>

#include "download/CDownloadTaskManager.h"
#include "download/CLibcurlTool.h"
#include "download/header_text.h"
#include "download/probe_header.h"
#include "net/log_text.h"
#include "net/transfer_policy.h"
#include "telemetry/SingleUserLog.h"

namespace {

using header_text::FindName;

constexpr std::size_t kNotFound = std::string_view::npos;

}  // namespace

void CDownloadTaskManager::ReportCdnStatus(const std::string& header, std::string& cdnStatus) {
  const std::optional<probe_header::CdnStatus> found = probe_header::FindCdnStatus(header);
  if (!found) return;
  if (found->cloudflare) {
    LOG(INFO) << " Cdn result: " << ForLog(found->status) << ", " << ForLog(found->code);
    userLog_.AddUserLog("Download", "3.CDNStatus", (found->code + "/" + found->status).c_str(),
                        false);
    return;
  }
  cdnStatus = found->status;
  LOG(INFO) << " Cdn result: " << ForLog(cdnStatus);
  userLog_.AddUserLog("Download", "3.CDNStatus", cdnStatus.c_str(), false);
}

std::int64_t CDownloadTaskManager::getContentLength(CURLcode& code, std::string& cdnStatus) {
  if (const std::int64_t cached = userLog_.GetUrlContentLength(remoteUrl_); cached != 0) {
    cdnStatus.clear();
    return cached;
  }
  code = CURLE_OK;
  CLibcurlTool tool;
  // A server may keep naming a new place while answering 200; libcurl's own
  // redirect limit does not see those, so the probes are bounded here.
  for (int probes = 1;; ++probes) {
    LOG(INFO) << " before getContentLength GetHeader";
    std::string header;
    long status = 0;
    code = tool.GetHeader(remoteUrl_, header, status);
    LOG(INFO) << " after getContentLength GetHeader";
    ReportCdnStatus(header, cdnStatus);
    if (status != 200) {
      cdnStatus.clear();
      return 0;
    }
    if (const std::optional<std::string_view> location = probe_header::Location(header)) {
      std::string target = probe_header::ResolveLocation(remoteUrl_, *location);
      // libcurl's scheme limit does not see the places this loop follows.
      if (!IsWebUrl(target)) {
        LOG(INFO) << " [Error]: " << "Location with a scheme other than http(s) refused: "
                  << ForLog(target);
        code = CURLE_UNSUPPORTED_PROTOCOL;
        cdnStatus.clear();
        return 0;
      }
      remoteUrl_ = std::move(target);
      if (probes < kMaxProbes) continue;
      LOG(INFO) << " Get Contentlength = " << 0 << ", error CURLE_TOO_MANY_REDIRECTS";
      code = CURLE_TOO_MANY_REDIRECTS;
      cdnStatus.clear();
      return 0;
    }
    if (FindName(header, "Content-Range:") == kNotFound &&
        FindName(header, "Content-Length:") == kNotFound)
      return 0;
    const std::int64_t length = probe_header::Length(header);
    LOG(INFO) << " Get Contentlength = " << length;
    userLog_.SetUrlContentLength(remoteUrl_, length);
    return length;
  }
}
