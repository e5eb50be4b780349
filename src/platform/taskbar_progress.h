// Progress shown on the program's taskbar or dock entry, standing in for
// ITaskbarList3::SetProgressValue / SetProgressState.
//
// Linux: the com.canonical.Unity.LauncherEntry "Update" signal on the
// session bus, which docks (Ubuntu Dock, Dash to Dock, Plank, KDE's task
// manager) show on the launcher of the desktop file `desktopFileId`. The
// error state has no red bar there: the entry is marked urgent instead. The
// paused and indeterminate states are not offered. Without a session bus
// every call does nothing; the bus is connected once, at construction,
// waiting at most half a second. Callable from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

enum class TaskbarProgressState {
  NoProgress,  // TBPF_NOPROGRESS: no bar
  Normal,      // TBPF_NORMAL: the bar at the last value
  Error,       // TBPF_ERROR: the bar at the last value, marked as failed
};

class TaskbarProgress {
 public:
  // `desktopFileId` names the program's desktop file ("<program>.desktop").
  explicit TaskbarProgress(const std::wstring& desktopFileId);
  ~TaskbarProgress();
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  // Shows `completed` of `total` (at most all of it); as on Windows, a bar
  // that was not shown is shown in the normal state.
  void SetProgressValue(std::uint64_t completed, std::uint64_t total);
  void SetProgressState(TaskbarProgressState state);

 private:
  class LauncherEntry;

  std::mutex mutex_;
  std::unique_ptr<LauncherEntry> entry_;  // null without a session bus
  double progress_ = 0;
};

}  // namespace platform
