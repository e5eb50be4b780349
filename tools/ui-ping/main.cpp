// Asks a window's toolkit "are you there?" (_NET_WM_PING, as window managers
// do to spot a hung program) every few milliseconds and reports the longest
// time a reply took, from outside the process. The toolkit answers from its
// main loop, so a late reply is a UI thread that was busy.
//
//   ui-ping <window id> <interval ms> <seconds> [report over ms]
//
// Runs until the time is up or the window is gone; prints
// "pings <n> replies <n> longest <ms> ms", and with a fourth argument first
// "late <ms> ms, sent at <Unix time in ms>" for every slower reply, to be
// laid beside the program's log.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool WindowExists(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: ui-ping <window id> <interval ms> <seconds> [report over ms]\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const int intervalMs = std::atoi(argv[2]);
  const double seconds = std::atof(argv[3]);
  const double reportOver = argc == 5 ? std::atof(argv[4]) : -1;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "ui-ping: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(display);
  // Replies come back to the root window.
  XSelectInput(display, root, SubstructureNotifyMask);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);

  std::map<unsigned long, Clock::time_point> outstanding;
  unsigned long next = 1;
  long pings = 0;
  long replies = 0;
  double longest = 0;
  const Clock::time_point start = Clock::now();
  Clock::time_point lastSent = start - std::chrono::hours(1);
  while (MsSince(start) < seconds * 1000) {
    if (MsSince(lastSent) >= intervalMs) {
      if (!WindowExists(display, window)) break;
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(ping);
      event.xclient.data.l[1] = static_cast<long>(next);
      event.xclient.data.l[2] = static_cast<long>(window);
      XSendEvent(display, window, False, NoEventMask, &event);
      XFlush(display);
      lastSent = Clock::now();
      outstanding[next++] = lastSent;
      ++pings;
    }
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != ClientMessage || event.xclient.message_type != protocols ||
          static_cast<Atom>(event.xclient.data.l[0]) != ping) {
        continue;
      }
      const auto sent = outstanding.find(static_cast<unsigned long>(event.xclient.data.l[1]));
      if (sent == outstanding.end()) continue;
      const double took = MsSince(sent->second);
      longest = std::max(longest, took);
      if (reportOver >= 0 && took > reportOver) {
        const auto sentAt = std::chrono::system_clock::now() -
                            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                std::chrono::duration<double, std::milli>(took));
        std::printf("late %.1f ms, sent at %lld\n", took,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               sentAt.time_since_epoch())
                                               .count()));
      }
      outstanding.erase(sent);
      ++replies;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A ping still waiting when the window went away counts for as long as it waited,
  // unless the window simply ended within one interval of it.
  for (const auto& [id, sent] : outstanding) {
    const double waited = MsSince(sent);
    if (waited > intervalMs * 2) longest = std::max(longest, waited);
  }
  std::printf("pings %ld replies %ld longest %.1f ms\n", pings, replies, longest);
  XCloseDisplay(display);
  return 0;
}
