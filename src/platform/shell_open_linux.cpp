#include "platform/shell_open.h"

#include <easylogging++.h>
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/glib_ptr_linux.h"
#include "platform/message_bus_linux.h"
#include "platform/utf8.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A file manager that has to be started first answers within this time on
// a usual desktop; after it the folder is opened instead.
constexpr int kFileManagerTimeoutMs = 3000;

std::mutex g_testLaunchMutex;
std::function<bool(const std::wstring&)> g_testLaunch;

// The function is copied under the lock, so a concurrent SetDefaultHandlerForTesting cannot change
// it while it runs.
std::function<bool(const std::wstring&)> TestLaunch() {
  const std::lock_guard lock(g_testLaunchMutex);
  return g_testLaunch;
}

bool LaunchDefaultFor(const std::string& uri) {
  if (const auto launch = TestLaunch()) return launch(FromUtf8(uri));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return true;
  const GErrorPtr owned(error);
  // The failure is logged with GLib's message; the caller learns only false.
  LOG(WARNING) << "OpenWithDefaultHandler: " << uri << ": " << error->message;
  return false;
}

// An absolute, normalised file name ("." and ".." resolved, no trailing '/').
std::string AbsolutePath(const std::string& path) {
  // A null base resolves relative paths against the current working directory.
  const GCharPtr absolute(g_canonicalize_filename(path.c_str(), nullptr));
  return absolute.get();
}

// "file://" with every byte outside the unreserved set escaped; empty for a
// name GLib cannot express.
std::string FileUri(const std::string& absolutePath) {
  const GCharPtr uri(g_filename_to_uri(absolutePath.c_str(), nullptr, nullptr));
  return uri ? uri.get() : "";
}

bool AskFileManagerToShow(const std::string& uri) {
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kFileManagerTimeoutMs);
  // Connecting and the call share one budget of kFileManagerTimeoutMs.
  const GObjectPtr<GDBusConnection> bus = ConnectToBus(MessageBus::Session, kFileManagerTimeoutMs);
  if (!bus) {
    LOG(INFO) << "ShowItemInFolder: no session bus";
    return false;
  }
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  const gchar* uris[] = {uri.c_str(), nullptr};
  GError* error = nullptr;
  // Auto-start stays on: the file manager is usually started by the bus.
  const GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
      G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NONE, static_cast<int>(std::max<long long>(left, 1)),
      nullptr, &error));
  if (reply) return true;
  const GErrorPtr owned(error);
  LOG(INFO) << "ShowItemInFolder: no file manager: " << error->message;
  return false;
}

}  // namespace

bool OpenWithDefaultHandler(const std::wstring& target) {
  const std::string text = ToUtf8(target);
  if (text.empty()) return false;
  const char* scheme = g_uri_peek_scheme(text.c_str());
  // Anything GLib sees as having a scheme goes through unchanged, "mailto:" addresses included.
  if (scheme) return LaunchDefaultFor(text);
  // A relative path is made absolute first, since a file URI needs an absolute name.
  const std::string uri = FileUri(AbsolutePath(text));
  return !uri.empty() && LaunchDefaultFor(uri);
}

bool ShowItemInFolder(const std::wstring& path) {
  const std::string utf8 = ToUtf8(path);
  if (utf8.empty()) return false;
  const std::string item = AbsolutePath(utf8);
  const std::string itemUri = FileUri(item);
  // Without a URI for the item, neither the file manager nor the folder fallback is tried.
  if (itemUri.empty()) return false;
  if (AskFileManagerToShow(itemUri)) return true;
  // The fallback opens the folder holding the normalised item: "/home/u/a.txt" gives "/home/u".
  const GCharPtr folder(g_path_get_dirname(item.c_str()));
  const std::string folderUri = FileUri(folder.get());
  return !folderUri.empty() && LaunchDefaultFor(folderUri);
}

void SetDefaultHandlerForTesting(std::function<bool(const std::wstring& uri)> launch) {
  const std::lock_guard lock(g_testLaunchMutex);
  g_testLaunch = std::move(launch);
}

}  // namespace platform
