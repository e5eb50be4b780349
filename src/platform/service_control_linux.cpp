/*
 * Stops a systemd service over the system bus. StopService connects to the bus, and ServiceManager
 * then resolves "<name>.service" to its unit object and reads its ActiveState. The manager is
 * asked to stop the unit only when it is running, and ActiveState is then polled every
 * kPollInterval until it reads inactive or failed. Each bus call gets only the time left before
 * one deadline, so the whole sequence, connecting included, is bounded by timeLimitMs. A failing
 * call records a result in failure_, which FailureOf derives from the bus error and StopService
 * returns.
 */
#include "platform/service_control.h"

#include <easylogging++.h>
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <thread>

#include "platform/glib_ptr_linux.h"
#include "platform/message_bus_linux.h"
#include "platform/utf8.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using Result = ServiceStopResult;

constexpr char kSystemd[] = "org.freedesktop.systemd1";
constexpr char kManagerPath[] = "/org/freedesktop/systemd1";
constexpr char kManager[] = "org.freedesktop.systemd1.Manager";
constexpr char kUnit[] = "org.freedesktop.systemd1.Unit";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
// Windows sleeps the wait hint the service gives; systemd gives none.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

Result FailureOf(const GError* error) {
  // A GIO timeout, such as when the remaining time runs out during a call, becomes TimedOut before
  // remote error names are checked.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return Result::TimedOut;
  const std::string name = RemoteErrorName(error);
  // GetUnit answers NoSuchUnit for a unit that is not loaded.
  if (name == "org.freedesktop.systemd1.NoSuchUnit") return Result::NoSuchService;
  if (name == "org.freedesktop.DBus.Error.AccessDenied" ||
      name == "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired") {
    return Result::Denied;
  }
  if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      name == "org.freedesktop.DBus.Error.NameHasNoOwner") {
    return Result::Unavailable;
  }
  return Result::Failed;
}

// Calls on systemd's manager and units, all ending by one deadline. A call
// that fails leaves the reason in failure().
class ServiceManager {
 public:
  ServiceManager(GDBusConnection* bus, Clock::time_point deadline)
      : bus_(bus), deadline_(deadline) {}

  std::optional<std::string> GetUnit(const std::string& unit) {
    // GetUnit finds only loaded units. Its reply is the object path used for the later property
    // reads.
    return StringReply(Call(kManagerPath, kManager, "GetUnit", g_variant_new("(s)", unit.c_str()),
                            "(o)"));
  }

  bool StopUnit(const std::string& unit) {
    // Mode "replace" lets the stop job replace a conflicting queued job. The job path in the reply
    // is not used; completion is found by polling ActiveState.
    return Call(kManagerPath, kManager, "StopUnit",
                g_variant_new("(ss)", unit.c_str(), "replace"), "(o)") != nullptr;
  }

  std::optional<std::string> ActiveState(const std::string& unitPath) {
    const GVariantPtr reply = Call(unitPath.c_str(), kProperties, "Get",
                                   g_variant_new("(ss)", kUnit, "ActiveState"), "(v)");
    if (!reply) return std::nullopt;
    GVariant* boxed = nullptr;
    // Get wraps the property in a variant; the inner value is unboxed and owned by value.
    g_variant_get(reply.get(), "(v)", &boxed);
    const GVariantPtr value(boxed);
    // A non-string inner value counts as a failed query.
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) {
      failure_ = Result::Failed;
      return std::nullopt;
    }
    // The text is copied into the std::string before value releases the variant.
    return g_variant_get_string(value.get(), nullptr);
  }

  Result failure() const { return failure_; }

 private:
  // Takes `parameters`, a floating reference.
  GVariantPtr Call(const char* path, const char* interface, const char* method,
                   GVariant* parameters, const char* replyType) {
    // The parameters are sunk first, so they are freed even when the deadline check below stops
    // the call.
    const GVariantPtr sunk(g_variant_ref_sink(parameters));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    // A deadline that has already passed fails without a bus round trip.
    if (left <= 0) {
      failure_ = Result::TimedOut;
      return nullptr;
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, kSystemd, path, interface, method, sunk.get(), G_VARIANT_TYPE(replyType),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(std::min<long long>(left, INT_MAX)),
        nullptr, &error);
    if (reply) return GVariantPtr(reply);
    const GErrorPtr owned(error);
    failure_ = FailureOf(error);
    // Only the unexpected failures are logged; the expected outcomes reach the caller through
    // failure().
    if (failure_ == Result::Failed) {
      LOG(WARNING) << "StopService: " << method << ": " << error->message;
    }
    return nullptr;
  }

  static std::optional<std::string> StringReply(const GVariantPtr& reply) {
    if (!reply) return std::nullopt;
    const gchar* text = nullptr;
    // "&o" borrows the string from reply; it is copied into the returned std::string while reply
    // is still held.
    g_variant_get(reply.get(), "(&o)", &text);
    return text;
  }

  GDBusConnection* const bus_;
  const Clock::time_point deadline_;
  // It starts as Failed, so reading failure() with no recorded error still reports a failure.
  Result failure_ = Result::Failed;
};

// SERVICE_RUNNING; "activating" and "deactivating" are the pending states.
bool IsRunning(const std::string& activeState) {
  return activeState == "active" || activeState == "reloading";
}

bool IsStopped(const std::string& activeState) {
  return activeState == "inactive" || activeState == "failed";
}

}  // namespace

ServiceStopResult StopService(const std::wstring& serviceName, int timeLimitMs) {
  // The deadline is taken first, so that connecting counts against the limit.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
  if (serviceName.empty()) return Result::NoSuchService;
  // Connecting gets the whole limit; the calls after it get whatever remains.
  const GObjectPtr<GDBusConnection> bus = ConnectToBus(MessageBus::System, timeLimitMs);
  if (!bus) return Result::Unavailable;

  ServiceManager manager(bus.get(), deadline);
  const std::string unit = ToUtf8(serviceName) + ".service";
  const std::optional<std::string> path = manager.GetUnit(unit);
  if (!path) return manager.failure();
  std::optional<std::string> state = manager.ActiveState(*path);
  if (!state) return manager.failure();
  // Pending states such as "activating" or "deactivating" are reported as NotRunning and left
  // alone.
  if (!IsRunning(*state)) return Result::NotRunning;
  if (!manager.StopUnit(unit)) return manager.failure();
  for (;;) {
    // The state is read again at once after StopUnit, since a quick stop may already be done.
    state = manager.ActiveState(*path);
    if (!state) return manager.failure();
    if (IsStopped(*state)) return Result::Stopped;
    // The next query reports the deadline when the sleep reaches it.
    std::this_thread::sleep_for(std::min<Clock::duration>(kPollInterval, deadline - Clock::now()));
  }
}

const char* ServiceStopResultText(ServiceStopResult result) {
  switch (result) {
    case Result::Stopped: return "stopped";
    case Result::NotRunning: return "not running";
    case Result::NoSuchService: return "no such service";
    case Result::Unavailable: return "no service manager";
    case Result::Denied: return "access denied";
    case Result::Failed: return "failed";
    case Result::TimedOut: return "timed out";
  }
  // This is reached only for a value outside the enumerators, since every case returns.
  return "unknown";
}

}  // namespace platform
