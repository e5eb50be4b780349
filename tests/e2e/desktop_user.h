#pragma once
// A person at an X display: finds windows by their title, clicks at places
// inside them and takes screenshots of them, through xdotool and x11-shot.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/run_command.h"

namespace test {

class DesktopUser {
 public:
  // Screenshots go to `shots`, which is created when missing.
  DesktopUser(std::string display, std::filesystem::path shots);

  // The first visible window whose title matches `title`, other than
  // `except` (a box titled as its owner is), waiting up to `limit`; empty
  // when none showed.
  std::string AwaitWindow(const std::string& title, std::chrono::seconds limit,
                          const std::string& except = {}) const;
  // The same among the windows of process `pid` only: the stub's launch
  // window and the product's own window carry the same title.
  std::string AwaitWindowOf(pid_t pid, const std::string& title, std::chrono::seconds limit) const;
  // Moves the pointer to (x, y) of `window` and clicks the left button.
  bool ClickAt(const std::string& window, int x, int y) const;
  // Asks `window` to close as a window manager does for Alt+F4 or its
  // taskbar entry (WM_DELETE_WINDOW): the way to close a skinned window
  // whose current page shows no close button.
  bool CloseFromDesktop(const std::string& window) const;
  // A PNG of `window` named `name` in the screenshot folder; empty on failure.
  std::filesystem::path Shoot(const std::string& window, const std::string& name) const;

 private:
  std::string AwaitSearch(const std::vector<std::string>& terms, std::chrono::seconds limit,
                          const std::string& except = {}) const;
  // `program` with `args` on the display, ended when `limit` has passed.
  CommandResult Run(const std::string& program, const std::vector<std::string>& args,
                    std::chrono::seconds limit) const;

  std::string display_;
  std::filesystem::path shots_;
};

}  // namespace test
