/*
 * Brings up accessibility services that belong to one test, on the fixture's private session bus.
 * The constructor starts at-spi-bus-launcher and polls the session bus until the launcher hands
 * out the accessibility bus's address. It then connects to that bus, starts the registry and polls
 * until the registry owns its name. Only then does it record the address. Any failed step returns
 * early and leaves busAddress_ empty, which callers read as not started. The services run with
 * environment() plus the display and a private runtime folder. The destructor stops the registry
 * before the launcher.
 */
#include "accessibility/a11y_session.h"

#include <gio/gio.h>

#include <csignal>
#include <filesystem>

#include "fixtures/wait_until.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kLauncher[] = "/usr/libexec/at-spi-bus-launcher";
constexpr char kRegistry[] = "/usr/libexec/at-spi2-registryd";
constexpr auto kStartLimit = 20s;
constexpr auto kPace = 20ms;
// Each blocking D-Bus call gives up after 2000 ms, so one unanswered poll delays the next by at
// most that much.
constexpr gint kCallTimeoutMs = 2000;

struct Unref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
using Connection = std::unique_ptr<GDBusConnection, Unref>;

Connection Connect(const std::string& address) {
  return Connection(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
}

// One call on `bus` without starting services; nullptr while nobody answers.
GVariant* Call(GDBusConnection* bus, const char* destination, const char* path,
               const char* interface, const char* method, GVariant* args, const char* reply) {
  // NO_AUTO_START keeps the bus from activating a named service itself, so the polls see only the
  // processes started here.
  return g_dbus_connection_call_sync(bus, destination, path, interface, method, args,
                                     G_VARIANT_TYPE(reply), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                     kCallTimeoutMs, nullptr, nullptr);
}

// The accessibility bus's address as the launcher hands it out on the
// session bus; empty until it does.
std::string A11yBusAddress(GDBusConnection* session) {
  GVariant* reply =
      Call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, "(s)");
  if (!reply) return {};
  const gchar* address = nullptr;
  // &s borrows the string from the reply, so it is copied into result before the reply is
  // unreferenced.
  g_variant_get(reply, "(&s)", &address);
  std::string result = address;
  g_variant_unref(reply);
  return result;
}

bool HasOwner(GDBusConnection* bus, const char* name) {
  // The floating variant from g_variant_new is consumed by the call, so it needs no unref here.
  GVariant* reply = Call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name), "(b)");
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

void End(std::unique_ptr<ChildProcess>& process) {
  if (!process) return;
  // Waiting after SIGTERM reaps the process before the pointer is dropped and before the next
  // process is ended.
  process->Signal(SIGTERM);
  process->Wait();
  process.reset();
}

}  // namespace

A11ySession::A11ySession(const std::string& display) : display_(display) {
  // Without a private session bus or a display, nothing is started and busAddress_ stays empty.
  if (session_.address().empty() || display_.empty()) return;
  fs::create_directories(dir_.path() / "run");
  // owner_all replaces the folder's permissions, so only its owner can use the socket folder
  // (0700).
  fs::permissions(dir_.path() / "run", fs::perms::owner_all);
  const Connection session = Connect(session_.address());
  if (!session) return;

  launcher_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{kLauncher, "--launch-immediately", "--a11y=1"}, ServiceEnvironment(),
      "/dev/null", dir_.File("launcher.log"));
  std::string address;
  // The assignment inside the lambda keeps the last address polled, so once the wait succeeds,
  // address holds the one to connect to.
  if (!WaitUntil([&] { return !(address = A11yBusAddress(session.get())).empty(); }, kStartLimit,
                 kPace)) {
    return;
  }
  const Connection bus = Connect(address);
  if (!bus) return;
  // Started here, not by the bus on demand, so that the fixture ends it.
  registry_ = std::make_unique<ChildProcess>(std::vector<std::string>{kRegistry},
                                             ServiceEnvironment(), "/dev/null",
                                             dir_.File("registry.log"));
  // Publishing the address only once the registry owns its name means a non-empty busAddress()
  // implies a registry is serving.
  if (WaitUntil([&] { return HasOwner(bus.get(), "org.a11y.atspi.Registry"); }, kStartLimit,
                kPace)) {
    busAddress_ = address;
  }
}

A11ySession::~A11ySession() {
  End(registry_);
  // The launcher ends the accessibility bus it started.
  End(launcher_);
}

std::map<std::string, std::string> A11ySession::environment() const {
  return {
      {"DBUS_SESSION_BUS_ADDRESS", session_.address()},
      // GTK's bridge to the bus, which the test sandboxes leave out.
      {"NO_AT_BRIDGE", "0"},
  };
}

std::map<std::string, std::string> A11ySession::ServiceEnvironment() const {
  std::map<std::string, std::string> env = environment();
  env["DISPLAY"] = display_;
  // The launcher puts the accessibility bus's socket there.
  env["XDG_RUNTIME_DIR"] = (dir_.path() / "run").string();
  return env;
}

std::string A11ySession::logs() const {
  return "launcher: " + ReadFile(dir_.File("launcher.log")) +
         "\nregistry: " + ReadFile(dir_.File("registry.log"));
}

}  // namespace test
