// The process's CSingleUserLog, on the real web log object and machine.
#include "telemetry/SingleUserLog.h"
#include "telemetry/web_log_transport.h"

namespace {

std::atomic<const CSingleUserLog*> g_existing{nullptr};

// The instance, announced to Existing() for as long as it lives.
struct Instance {
  Instance()
      : log(CSingleUserLog::Collaborators{telemetry::WebLogTransport::Create(),
                                          telemetry::CurrentUserLogIdentity()}) {
    g_existing.store(&log);
  }
  ~Instance() { g_existing.store(nullptr); }
  CSingleUserLog log;
};

}  // namespace

CSingleUserLog& CSingleUserLog::GetInstance() {
  static Instance instance;
  return instance.log;
}

const CSingleUserLog* CSingleUserLog::Existing() { return g_existing.load(); }
