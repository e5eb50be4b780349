// Main window: the background downloader information query.
#include <easylogging++.h>

#include "Common/install_ui_mainwnd.h"

int InstallUIMainWnd::AsyncGetCbsInfoThreadFunc() {
  // The query runs outside the lock, and the result is parsed under the lock only if the query was
  // not abandoned meanwhile.
  QueryDownloadInfo(false);
  const std::lock_guard<std::mutex> guard(configureLock_);
  if (abandonQuery_) {
    LOG(INFO) << " GetDownloaderInfo(Async) abandon";
    return 0;
  }
  configure_->parseDownloadInfoXml();
  return 0;
}
