#include "platform/taskbar_progress.h"

#include <gio/gio.h>

#include <algorithm>
#include <optional>

#include "platform/glib_ptr_linux.h"
#include "platform/message_bus_linux.h"
#include "platform/utf8.h"

namespace platform {
namespace {

constexpr int kConnectTimeoutMs = 500;
constexpr char kInterface[] = "com.canonical.Unity.LauncherEntry";

// The properties of one "Update"; those left out keep their values at the
// dock.
struct EntryProperties {
  std::optional<double> progress;
  bool progressVisible = false;
  std::optional<bool> urgent;
};

}  // namespace

class TaskbarProgress::LauncherEntry {
 public:
  LauncherEntry(GObjectPtr<GDBusConnection> bus, std::string appUri)
      : bus_(std::move(bus)),
        appUri_(std::move(appUri)),
        // Numbered after the application as libunity does; docks match
        // entries by the application URI, not by the path.
        objectPath_("/com/canonical/unity/launcherentry/" +
                    std::to_string(g_str_hash(appUri_.c_str()))) {}

  void Update(const EntryProperties& properties) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    if (properties.progress) {
      g_variant_builder_add(&builder, "{sv}", "progress",
                            g_variant_new_double(*properties.progress));
    }
    g_variant_builder_add(&builder, "{sv}", "progress-visible",
                          g_variant_new_boolean(properties.progressVisible));
    if (properties.urgent) {
      g_variant_builder_add(&builder, "{sv}", "urgent", g_variant_new_boolean(*properties.urgent));
    }
    // Fails only on a closed connection, when the dock went with the bus.
    g_dbus_connection_emit_signal(bus_.get(), nullptr, objectPath_.c_str(), kInterface, "Update",
                                  g_variant_new("(sa{sv})", appUri_.c_str(), &builder), nullptr);
  }

 private:
  const GObjectPtr<GDBusConnection> bus_;
  const std::string appUri_;
  const std::string objectPath_;
};

TaskbarProgress::TaskbarProgress(const std::wstring& desktopFileId) {
  GObjectPtr<GDBusConnection> bus = ConnectToBus(MessageBus::Session, kConnectTimeoutMs);
  if (bus) {
    entry_ = std::make_unique<LauncherEntry>(std::move(bus),
                                             "application://" + ToUtf8(desktopFileId));
  }
}

TaskbarProgress::~TaskbarProgress() = default;

void TaskbarProgress::SetProgressValue(std::uint64_t completed, std::uint64_t total) {
  const std::lock_guard lock(mutex_);
  if (!entry_) return;
  progress_ =
      total == 0 ? 0.0 : std::min(1.0, static_cast<double>(completed) / static_cast<double>(total));
  // "urgent" is left alone: a value set in the error state keeps it.
  entry_->Update({.progress = progress_, .progressVisible = true, .urgent = std::nullopt});
}

void TaskbarProgress::SetProgressState(TaskbarProgressState state) {
  const std::lock_guard lock(mutex_);
  if (!entry_) return;
  switch (state) {
    case TaskbarProgressState::NoProgress:
      entry_->Update({.progress = std::nullopt, .progressVisible = false, .urgent = false});
      break;
    case TaskbarProgressState::Normal:
      // Clears the mark of an earlier error, as a retry turns the bar green.
      entry_->Update({.progress = progress_, .progressVisible = true, .urgent = false});
      break;
    case TaskbarProgressState::Error:
      entry_->Update({.progress = progress_, .progressVisible = true, .urgent = true});
      break;
  }
}

}  // namespace platform
