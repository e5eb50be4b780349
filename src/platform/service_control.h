// Stopping a system service by name, standing in for OpenSCManager /
// OpenService / ControlService(SERVICE_CONTROL_STOP) followed by
// QueryServiceStatus until the service has stopped.
//
// Linux: the service is the systemd unit "<name>.service", reached over the
// system bus. As on Windows only a running unit (ActiveState "active" or
// "reloading") is stopped; one that is starting or already stopping is left
// alone. Where Windows waits without a bound, the whole operation, connecting
// included, ends within `timeLimitMs`. No polkit dialog is raised: without
// the right to stop the unit the answer is Denied at once.
#pragma once

#include <string>

namespace platform {

enum class ServiceStopResult {
  Stopped,       // it was running and has stopped ("inactive" or "failed")
  NotRunning,    // nothing to do
  NoSuchService, // no unit of that name is loaded
  Unavailable,   // no system bus, or no service manager on it
  Denied,        // we may not stop it
  Failed,        // the service manager refused or a query failed
  TimedOut,      // still not stopped when the time was up
};

ServiceStopResult StopService(const std::wstring& serviceName, int timeLimitMs);

// "stopped", "not running", ... for the log.
const char* ServiceStopResultText(ServiceStopResult result);

}  // namespace platform
