/*
 * Acts as a person at an X display by running xdotool or the screenshot program as child commands,
 * each under `timeout` with DISPLAY set, so no action can block past its limit. Window searches
 * poll through WaitUntil and retry when xdotool fails or finds nothing, skipping one excluded
 * window id. Closing bypasses xdotool and sends the WM_DELETE_WINDOW request through Xlib
 * directly. A screenshot first reads the window's position and size from xdotool, then passes them
 * to the shot program.
 */
#include "e2e/desktop_user.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "fixtures/wait_until.h"

namespace test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Nothing the user does may hang a test: xdotool waits for ever for a
// window that never shows.
constexpr auto kActionLimit = 30s;

}  // namespace

DesktopUser::DesktopUser(std::string display, fs::path shots)
    : display_(std::move(display)), shots_(std::move(shots)) {
  fs::create_directories(shots_);
}

CommandResult DesktopUser::Run(const std::string& program, const std::vector<std::string>& args,
                               std::chrono::seconds limit) const {
  // `timeout` kills the command once `limit` seconds pass, and `env` sets DISPLAY for this child
  // only, so the test process's own environment is left unchanged.
  std::vector<std::string> argv = {"timeout", std::to_string(limit.count()), "env",
                                   "DISPLAY=" + display_, program};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv);
}

// A search fails outright when a window it looks at vanishes meanwhile
// (BadWindow), as the stub's windows do while it closes: search again.
std::string DesktopUser::AwaitWindow(const std::string& title, std::chrono::seconds limit,
                                     const std::string& except) const {
  return AwaitSearch({"--name", title}, limit, except);
}

std::string DesktopUser::AwaitWindowOf(pid_t pid, const std::string& title,
                                       std::chrono::seconds limit) const {
  return AwaitSearch({"--all", "--pid", std::to_string(pid), "--name", title}, limit);
}

std::string DesktopUser::AwaitSearch(const std::vector<std::string>& terms,
                                     std::chrono::seconds limit, const std::string& except) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string window;
  WaitUntil(
      [&] {
        // Rounding up keeps a remaining 0.4 s from becoming 0 s, and the max below still gives the
        // last attempt a full second.
        const auto left = std::chrono::ceil<std::chrono::seconds>(
            deadline - std::chrono::steady_clock::now());
        // Waiting in xdotool ends at the first match, which may be `except`.
        std::vector<std::string> args = {"search", "--onlyvisible"};
        // With `except` set, a synced search could return at once with only `except`. Without
        // `--sync`, xdotool answers immediately and WaitUntil repeats the search every 100 ms.
        if (except.empty()) args.push_back("--sync");
        args.insert(args.end(), terms.begin(), terms.end());
        const CommandResult found = Run("xdotool", args, std::max(left, 1s));
        std::istringstream lines(found.out);
        // The first id that differs from `except` wins. The `window.empty()` test stops the loop
        // there.
        for (std::string line; window.empty() && std::getline(lines, line);) {
          if (line != except) window = line;
        }
        // False when the search failed or found only `except`, so WaitUntil tries again until
        // `limit`.
        return !window.empty();
      },
      limit, 100ms);
  return window;
}

bool DesktopUser::ClickAt(const std::string& window, int x, int y) const {
  return Run("xdotool",
             {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"},
             kActionLimit)
             .exitCode == 0;
}

bool DesktopUser::CloseFromDesktop(const std::string& window) const {
  ::Display* x = ::XOpenDisplay(display_.c_str());
  if (!x) return false;
  XEvent request{};
  request.xclient.type = ClientMessage;
  // xdotool prints window ids in decimal. std::stoul throws on text that is not a number.
  request.xclient.window = std::stoul(window);
  request.xclient.message_type = ::XInternAtom(x, "WM_PROTOCOLS", False);
  // Format 32 makes the payload an array of longs: the protocol atom first, then the timestamp.
  request.xclient.format = 32;
  request.xclient.data.l[0] = static_cast<long>(::XInternAtom(x, "WM_DELETE_WINDOW", False));
  request.xclient.data.l[1] = CurrentTime;
  // A nonzero return only means the event was queued. XSync pushes it to the server before the
  // connection closes.
  const bool sent = ::XSendEvent(x, request.xclient.window, False, NoEventMask, &request) != 0;
  ::XSync(x, False);
  ::XCloseDisplay(x);
  return sent;
}

fs::path DesktopUser::Shoot(const std::string& window, const std::string& name) const {
  const CommandResult geometry =
      Run("xdotool", {"getwindowgeometry", "--shell", window}, kActionLimit);
  std::map<std::string, std::string> values;  // X, Y, WIDTH, HEIGHT, ...
  std::istringstream lines(geometry.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    // Each line of `--shell` output has the form NAME=value, for example WIDTH=640, and is split
    // at its first '='.
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // Without WIDTH the geometry could not be read, so no shot is attempted.
  if (geometry.exitCode != 0 || !values.count("WIDTH")) return {};
  const fs::path shot = shots_ / (name + ".png");
  const CommandResult saved = Run(
      STUB_X11_SHOT,
      {shot.string(), values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]}, kActionLimit);
  return saved.exitCode == 0 ? shot : fs::path();
}

}  // namespace test
