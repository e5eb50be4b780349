#pragma once
// What the crash handler learns from the stub, read in its signal handler:
// the crash-report switch and the log path kept by the user event log (as
// long as it exists), the downloader id once start-up has read it, and the
// single-instance mutex.

#include <atomic>

#include "crash/crash_handler_client.h"

class StubCrashClient : public crash::CrashHandlerClient {
 public:
  int ReportSwitch() const override;
  const char* LogPath() const override;
  int DownloaderId() const override { return downloaderId_.load(); }
  bool ReleaseInstanceMutex(crash::MutexRelease& result) override;

  void SetDownloaderId(int id) { downloaderId_.store(id); }

 private:
  std::atomic<int> downloaderId_{0};
};
