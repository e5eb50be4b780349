// The crash handler alone in a small program, for what the stub cannot
// easily be made to do (a fault inside the handler, a second fault while
// it works) and for bench/crash.sh.
//
//   crash-driver DIR HOW [SWITCH [THREADS [LOG]]]
//     HOW: null-write, abort, fault-in-handler, second-fault,
//          busy-threads, sleeping-threads
//     SWITCH: the crash-report switch (default 0); THREADS: extra threads
//     (default 0); LOG: the log path (default DIR/driver.log; "-" none).
//   crash-driver bench DIR RUNS THREADS busy|sleeping
//     forks RUNS crashing children and prints, per run, the time from the
//     fault to the dump being closed and the dump's size.
//   crash-driver -dmp NAME   (as the handler starts it)
//     writes "$CRASH_DRIVER_DIR/relaunched.txt" with its arguments.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "crash/crash_handler.h"
#include "crash/signal_safe_io.h"
#include "crash/test_crash.h"

namespace {

std::atomic<bool> g_secondFault{false};

class DriverClient : public crash::CrashHandlerClient {
 public:
  DriverClient(int reportSwitch, std::string logPath, std::string how)
      : switch_(reportSwitch), logPath_(std::move(logPath)), how_(std::move(how)) {}
  int ReportSwitch() const override { return switch_; }
  const char* LogPath() const override { return logPath_.c_str(); }
  int DownloaderId() const override { return 4242; }
  // The handler's second step: where these cases strike.
  bool ReleaseInstanceMutex(crash::MutexRelease&) override {
    if (how_ == "fault-in-handler") crash::WriteThroughNullPointer();
    if (how_ == "second-fault") {
      g_secondFault = true;
      timespec wait{0, 200'000'000};  // for the other thread to fault and park
      ::nanosleep(&wait, nullptr);
    }
    return false;
  }

 private:
  int switch_;
  std::string logPath_;
  std::string how_;
};

// The second fault, on a thread of its own.
[[gnu::noinline]] void TrapWhenTold() {
  while (!g_secondFault) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  __builtin_trap();
}

// Threads that sleep on a condition that never comes, as idle workers do.
void StartSleepingThreads(int count) {
  static std::mutex mutex;
  static std::condition_variable never;
  static std::atomic<int> running{0};
  for (int i = 0; i < count; ++i) {
    std::thread([] {
      std::unique_lock lock(mutex);
      running.fetch_add(1);
      never.wait(lock, [] { return false; });
    }).detach();
  }
  while (running.load() < count) std::this_thread::yield();
}

void InstallHandler(const std::string& dir, crash::CrashHandlerClient& client) {
  crash::CrashHandlerSettings settings{"1.2.3.4", dir + "/"};
  if (!crash::CrashHandler::Install(settings, client)) {
    std::fprintf(stderr, "crash-driver: the handler cannot be installed\n");
    std::exit(2);
  }
}

int Crash(const std::string& dir, const std::string& how, int reportSwitch, int threads,
          const std::string& log) {
  ::setenv("CRASH_DRIVER_DIR", dir.c_str(), 1);
  if (log != "-") std::ofstream(log, std::ios::app).flush();  // the program's log exists
  static DriverClient client(reportSwitch, log == "-" ? "" : log, how);
  InstallHandler(dir, client);
  if (how == "sleeping-threads") StartSleepingThreads(threads);
  if (how == "busy-threads") crash::StartBusyThreads(threads);
  if (how == "second-fault") std::thread(TrapWhenTold).detach();
  if (how == "abort") std::abort();
  crash::WriteThroughNullPointer();
}

// One crashing child: milliseconds from its fault to the dump's close, as
// an inotify watch on the folder sees it (an upper bound), and the size.
bool BenchRun(const std::string& dir, int threads, const std::string& kind, double& ms,
              long long& bytes) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, dir.c_str(), IN_CLOSE_WRITE) < 0) return false;
  auto* faultAt = static_cast<std::atomic<std::int64_t>*>(::mmap(
      nullptr, sizeof(std::atomic<std::int64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  faultAt->store(0);
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    static DriverClient client(0, dir + "/bench.log", kind);
    std::ofstream(dir + "/bench.log").flush();
    InstallHandler(dir, client);
    if (kind == "busy") {
      crash::StartBusyThreads(threads);
    } else {
      StartSleepingThreads(threads);
    }
    ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);  // the handler's lines
    faultAt->store(crash::MonotonicNanoseconds());
    crash::WriteThroughNullPointer();
  }
  alignas(inotify_event) char events[4096];
  std::int64_t closedAt = 0;
  while (closedAt == 0) {
    const ssize_t got = ::read(watch, events, sizeof events);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && std::string(event->name).ends_with(".dmp")) {
        closedAt = crash::MonotonicNanoseconds();
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(watch);
  ms = static_cast<double>(closedAt - faultAt->load()) / 1e6;
  ::munmap(faultAt, sizeof(std::atomic<std::int64_t>));
  struct stat info {};
  bytes = ::stat((dir + "/bench.log.dmp").c_str(), &info) == 0 ? info.st_size : -1;
  return closedAt != 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV;
}

int Bench(const std::string& dir, int runs, int threads, const std::string& kind) {
  for (int run = 1; run <= runs; ++run) {
    double ms = 0;
    long long bytes = 0;
    if (!BenchRun(dir, threads, kind, ms, bytes)) {
      std::fprintf(stderr, "crash-driver: run %d failed\n", run);
      return 1;
    }
    std::printf("run %d: %d %s threads, fault to dump closed %.1f ms, dump %lld bytes\n", run,
                threads, kind.c_str(), ms, bytes);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "-dmp") == 0) {
    const char* dir = std::getenv("CRASH_DRIVER_DIR");
    std::ofstream(std::string(dir ? dir : ".") + "/relaunched.txt") << argv[1] << ' ' << argv[2];
    return 0;
  }
  if (argc == 6 && std::strcmp(argv[1], "bench") == 0) {
    return Bench(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: crash-driver DIR HOW [SWITCH [THREADS [LOG]]]\n"
                         "       crash-driver bench DIR RUNS THREADS busy|sleeping\n");
    return 2;
  }
  const std::string dir = argv[1];
  return Crash(dir, argv[2], argc > 3 ? std::atoi(argv[3]) : 0, argc > 4 ? std::atoi(argv[4]) : 0,
               argc > 5 ? argv[5] : dir + "/driver.log");
}
