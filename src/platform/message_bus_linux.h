// Connections to the D-Bus message buses, for the *_linux.cpp files only.
// Not part of the platform API: no public header includes it.
#pragma once

#include <gio/gio.h>

#include <string>

#include "platform/glib_ptr_linux.h"

namespace platform {

enum class MessageBus { System, Session };

// A connection of our own rather than GIO's shared one, so that a bus that
// went away (or a test's bus) is never remembered; nullptr when the bus has
// no address, cannot be reached or does not finish the handshake within
// `timeoutMs`. Works on any thread, with or without a running main loop.
// The system bus is $DBUS_SYSTEM_BUS_ADDRESS or the standard socket; the
// session bus is $DBUS_SESSION_BUS_ADDRESS or $XDG_RUNTIME_DIR/bus, and,
// unlike GIO, never one autolaunched for us, which would outlive us.
GObjectPtr<GDBusConnection> ConnectToBus(MessageBus bus, int timeoutMs);

// The D-Bus name of the error a peer answered with
// ("org.freedesktop.DBus.Error.AccessDenied"); empty for a local failure
// such as a timeout or a closed connection.
std::string RemoteErrorName(const GError* error);

}  // namespace platform
