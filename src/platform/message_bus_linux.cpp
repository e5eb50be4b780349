/*
 * The bus address comes from the environment or a standard socket. The connect then runs on a
 * private GLib main context, iterated until the handshake completes or a timeout source fires. A
 * connect that is given up is cancelled, and any late completion goes to the abandoned context.
 * RemoteErrorName reads the peer's D-Bus error name out of a GError.
 */
#include "platform/message_bus_linux.h"

#include <sys/stat.h>

#include <cstdlib>

namespace platform {
namespace {

constexpr char kSystemBusSocket[] = "unix:path=/var/run/dbus/system_bus_socket";

// An unset and an empty variable both give an empty string, so callers treat them alike.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string SessionBusAddress() {
  std::string address = Variable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.empty()) return address;
  const std::string runtimeDir = Variable("XDG_RUNTIME_DIR");
  if (runtimeDir.empty()) return {};
  const std::string socket = runtimeDir + "/bus";
  struct stat info {};
  // Only an existing socket counts, so no session bus is assumed where none runs; the path is
  // escaped because D-Bus addresses reserve characters such as ',' and ';'.
  if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
  const GCharPtr escaped(g_dbus_address_escape_value(socket.c_str()));
  return std::string("unix:path=") + escaped.get();
}

std::string BusAddress(MessageBus bus) {
  if (bus == MessageBus::Session) return SessionBusAddress();
  std::string address = Variable("DBUS_SYSTEM_BUS_ADDRESS");
  return address.empty() ? kSystemBusSocket : address;
}

struct Connecting {
  GAsyncResult* result = nullptr;
  bool timedOut = false;
};

void OnConnected(GObject*, GAsyncResult* result, gpointer data) {
  // Takes its own reference so the result can still be finished after the loop returns.
  static_cast<Connecting*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean OnTimeout(gpointer data) {
  static_cast<Connecting*>(data)->timedOut = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

GObjectPtr<GDBusConnection> ConnectToBus(MessageBus bus, int timeoutMs) {
  const std::string address = BusAddress(bus);
  if (address.empty()) return nullptr;

  // GIO's synchronous connect has no time limit, so connect asynchronously
  // on a context of our own and give up when the time is over. A connect
  // that is given up completes, if ever, into this context, which nobody
  // iterates again: `state` is never touched after we return.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  Connecting state;
  GCancellable* cancellable = g_cancellable_new();
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, OnConnected, &state);
  // A negative timeout becomes 0; the loop then ends as soon as the timer is dispatched.
  GSource* timer = g_timeout_source_new(static_cast<guint>(timeoutMs > 0 ? timeoutMs : 0));
  g_source_set_callback(timer, OnTimeout, &state, nullptr);
  g_source_attach(timer, context);
  while (!state.result && !state.timedOut) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);

  GObjectPtr<GDBusConnection> connection;
  if (state.result) {
    // A failed handshake yields nullptr here, its error discarded.
    connection.reset(g_dbus_connection_new_for_address_finish(state.result, nullptr));
    g_object_unref(state.result);
  } else {
    g_cancellable_cancel(cancellable);
  }
  g_object_unref(cancellable);
  // Mirrors the push above before the context is released, restoring the caller's thread-default
  // context.
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return connection;
}

std::string RemoteErrorName(const GError* error) {
  if (!error || !g_dbus_error_is_remote_error(error)) return {};
  const GCharPtr name(g_dbus_error_get_remote_error(error));
  return name ? name.get() : "";
}

}  // namespace platform
