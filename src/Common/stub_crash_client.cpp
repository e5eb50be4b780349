#include "Common/stub_crash_client.h"

#include "Common/single_instance.h"
#include "telemetry/SingleUserLog.h"

// Before the event log exists there has been no update-server answer and
// no log: switch 0, no path.
int StubCrashClient::ReportSwitch() const {
  const CSingleUserLog* log = CSingleUserLog::Existing();
  return log ? log->downloaderConfig.load() : 0;
}

const char* StubCrashClient::LogPath() const {
  const CSingleUserLog* log = CSingleUserLog::Existing();
  return log ? log->installLogPathForCrash() : nullptr;
}

bool StubCrashClient::ReleaseInstanceMutex(crash::MutexRelease& result) {
  return ReleaseSingleInstanceMutexOnCrash(result);
}
