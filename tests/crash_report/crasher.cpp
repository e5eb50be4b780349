// `crash_report_test_crasher LOG`: crashes on purpose under the program's
// crash handler, which writes LOG.dmp, so that the reader meets a real
// dump. A second thread waits in the kernel meanwhile. Prints the crashing
// thread's id first.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "crash/crash_handler.h"

namespace {

class Client : public crash::CrashHandlerClient {
 public:
  explicit Client(const char* logPath) : logPath_(logPath) {}
  int ReportSwitch() const override { return 0; }
  const char* LogPath() const override { return logPath_; }
  int DownloaderId() const override { return 0; }
  bool ReleaseInstanceMutex(crash::MutexRelease&) override { return false; }

 private:
  const char* logPath_;
};

int g_pipe[2];
std::atomic<bool> g_blocking{false};
int* volatile g_nowhere = nullptr;

[[gnu::noinline]] void BlockForever() {
  g_blocking = true;
  char byte;
  while (::read(g_pipe[0], &byte, 1) != 0) {
  }
}

[[gnu::noinline]] void CrashHere() { *g_nowhere = 42; }

[[gnu::noinline]] void DoWork() {
  CrashHere();
  asm volatile("");  // keeps the call from becoming a jump
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || ::pipe(g_pipe) != 0) return 2;
  const rlimit noCore{0, 0};  // a test's crash leaves no core file behind
  ::setrlimit(RLIMIT_CORE, &noCore);
  static Client client(argv[1]);
  if (!crash::CrashHandler::Install({"1.0.0.1", "/tmp/"}, client)) return 3;
  std::thread(BlockForever).detach();
  while (!g_blocking) std::this_thread::yield();
  std::printf("%ld\n", static_cast<long>(::syscall(SYS_gettid)));
  std::fflush(stdout);
  DoWork();
  return 0;
}
