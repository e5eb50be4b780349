/*
 * Builds the process-wide analytics logger and keeps the state several subsystems share. The state
 * the sender thread works on lives in a shared UserLogState that the thread captures by value, so
 * it stays valid after the logger is gone; the destructor only asks the thread to stop, and
 * WaitThreadForExit is the stop that waits. Content lengths and the install log path are kept
 * under sharedMutex_.
 */
#include "telemetry/SingleUserLog.h"

#include <easylogging++.h>

#include "platform/utf8.h"
#include "telemetry/day_marker.h"
#include "telemetry/user_log_manager_thread.h"

using telemetry::UserLogState;

CSingleUserLog::CSingleUserLog(Collaborators collaborators)
    : state_(std::make_shared<UserLogState>(std::move(collaborators.webLog),
                                            std::move(collaborators.identity))),
      autoRun_(std::move(collaborators.autoRun)),
      exitWaitMs_(collaborators.exitWaitMs) {
  // With telemetry off no sender thread starts, and WaitThreadForExit then skips the join.
  if (autoRun_()) return;
  sender_.Start([state = state_] { telemetry::UserLogManagerThread(*state); });
}

CSingleUserLog::~CSingleUserLog() { state_->RequestStop(); }

void CSingleUserLog::SetUserLogInfo(int siteId, const std::string& productName,
                                    const std::string& downloadUrl, bool kitFlag,
                                    const std::wstring& workDirectory, int mainProductId) {
  telemetry::UserLogProfile run;
  run.siteId = siteId;
  run.productName = productName;
  run.downloadUrl = downloadUrl;
  run.kitFlag = kitFlag;
  run.workDirectory = workDirectory;
  run.mainProductId = mainProductId;
  // isNew is true when the marker did not already hold today's date, or when there is no work
  // directory to keep one in.
  run.isNew =
      telemetry::MarkRunDay(telemetry::DayMarkerPath(workDirectory), telemetry::TodayLocalDate());
  state_->SetProfile(std::move(run));
}

bool CSingleUserLog::WaitThreadForExit() {
  LOG(INFO) << "CSingleUserLog WaitThreadForExit";
  state_->RequestStop();
  // Waits at most exitWaitMs_ and returns true whether or not the sender finished.
  if (sender_.IsStarted()) sender_.Join(exitWaitMs_);
  return true;
}

void CSingleUserLog::SetUrlContentLength(const std::string& url, std::int64_t length) {
  if (url.empty() || length == 0) return;
  std::lock_guard lock(sharedMutex_);
  contentLengths_[url] = length;
}

std::int64_t CSingleUserLog::GetUrlContentLength(const std::string& url) const {
  std::lock_guard lock(sharedMutex_);
  const auto found = contentLengths_.find(url);
  return found == contentLengths_.end() ? 0 : found->second;
}

std::wstring CSingleUserLog::installLogPath() const {
  std::lock_guard lock(sharedMutex_);
  return installLogPath_;
}

void CSingleUserLog::setInstallLogPath(const std::wstring& path) {
  std::lock_guard lock(sharedMutex_);
  installLogPath_ = path;
  // Updated under the same lock so the wide path and the crash handler's UTF-8 copy change
  // together.
  crashLogPath_.Set(platform::ToUtf8(path));
}
