#include "crash/test_crash.h"

#include <time.h>

#include <atomic>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace crash {

namespace {

enum class How { kNullWrite, kAbort, kStackOverflow, kAmongThreads };

struct Request {
  bool active = false;
  TestCrashPlace place = TestCrashPlace::kStartup;
  How how = How::kNullWrite;
};

Request g_request;

// Never true: it keeps the compiler from proving the recursion endless.
volatile bool g_bottomReached = false;

// noipa: neither inlined nor cloned (a ".isra" clone's name is one that
// lldb prints without the function's own).
[[gnu::noipa]] int RecurseWithoutEnd(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (g_bottomReached) return frame[0];
  return RecurseWithoutEnd(depth + 1) + frame[0];
}

}  // namespace

void ReadTestCrashRequest() {
  const char* text = std::getenv("STUB_TEST_CRASH");
  if (!text) return;
  const std::string_view request(text);
  const std::string_view place = request.substr(0, request.find(':'));
  const std::string_view how =
      place.size() < request.size() ? request.substr(place.size() + 1) : std::string_view();
  Request parsed{true};
  if (place == "download-worker") {
    parsed.place = TestCrashPlace::kDownloadWorker;
  } else if (place == "flow-thread") {
    parsed.place = TestCrashPlace::kFlowThread;
  } else if (place != "startup") {
    return;
  }
  if (how == "abort") {
    parsed.how = How::kAbort;
  } else if (how == "stack-overflow") {
    parsed.how = How::kStackOverflow;
  } else if (how == "among-50-threads") {
    parsed.how = How::kAmongThreads;
  } else if (!how.empty()) {
    return;
  }
  g_request = parsed;
}

void CrashHereIfRequested(TestCrashPlace place) {
  if (!g_request.active || g_request.place != place) return;
  switch (g_request.how) {
    case How::kAbort:
      std::abort();
    case How::kStackOverflow:
      RecurseWithoutEnd(0);
      break;
    case How::kAmongThreads:
      StartBusyThreads(50);
      break;
    case How::kNullWrite:
      break;
  }
  WriteThroughNullPointer();
}

void WriteThroughNullPointer() {
  // Volatile both: the pointer is no constant the compiler could turn the
  // write into a trap instruction for, and the write is not dropped as dead.
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
  std::abort();
}

void StartBusyThreads(int count) {
  static std::atomic<int> running{0};
  const int target = running.load() + count;
  for (int i = 0; i < count; ++i) {
    std::thread([] {
      running.fetch_add(1);
      for (unsigned spin = 0;; ++spin) {
        asm volatile("" ::: "memory");  // work the compiler may not skip
        if (spin % 100000 == 0) {
          timespec pause{0, 500000};
          ::nanosleep(&pause, nullptr);
        }
      }
    }).detach();
  }
  while (running.load() < target) std::this_thread::yield();
}

}  // namespace crash
