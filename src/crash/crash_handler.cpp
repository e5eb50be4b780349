// The road of a crash signal:
//
//   fault on thread T ──► UnhandledExceptionHandler (T's alternate stack when
//   │                     it has one, every signal blocked)
//   │   first thread here? ── no ──► ThreadFreezer::Park: gives its context
//   │   │                            to the dump, waits for the process to end
//   │   │                            (at most 10 s, then ends it itself)
//   │   yes
//   ├─ 1. crash-report switch from the client; " Exception handler entered."
//   ├─ 2. single-instance mutex released and closed; " Release mutex: ..."
//   ├─ 3. dump path: the log path + ".dmp", or a name in the temp directory
//   ├─ 4. dump file created; " Create dmp file: ..."
//   ├─ 5. MinidumpWriter: ThreadFreezer stops the other threads (real-time
//   │     signal, each parks in its handler), the streams are written;
//   │     " Write dmp file: ..."
//   ├─ 6. switch 1 or 2 and a dump: the program again, detached, with
//   │     "-dmp <log name>"; " Start dmp process: ..."
//   └─ 7. default action restored, the signal sent again, handler returns:
//         the signal arrives at the faulting instruction and ends the process.
//
// Everything from the handler's entry on runs in the compromised context:
// the process is in an unknown state, other threads may hold any lock. Only
// async-signal-safe calls, no allocation, no stdio, no locks; the memory
// needed was reserved by Install. A second fault on the handling thread
// meets its own signal blocked, so the kernel ends the process with it at
// once: no loop, no hang. A fault on another thread parks it (bounded).
#include "crash/crash_handler.h"

#include <limits.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "crash/crash_log.h"
#include "crash/default_action.h"
#include "crash/local_clock.h"
#include "crash/minidump_writer.h"
#include "crash/process_memory.h"
#include "crash/signal_safe_io.h"
#include "crash/system_snapshot.h"
#include "crash/text_builder.h"
#include "crash/thread_freezer.h"
#include "platform/detached_exec.h"
#include "platform/file_open.h"

extern char** environ;

namespace crash {

namespace {

// Deep enough for the writer's frames (a few KiB each) and a stack overflow.
constexpr std::size_t kAlternateStackSize = 256 * 1024;

using PathText = TextBuilder<PATH_MAX + 64>;

// Everything the handler uses, in memory mapped by Install.
struct HandlerState {
  CrashHandlerClient* client = nullptr;
  char fileVersion[32] = {};
  char tempDirectory[PATH_MAX] = {};
  LocalClock clock;
  CrashLog log{clock};
  ProcessMemory memory;
  SystemSnapshot system;
  ThreadFreezer freezer;
  WriterScratch scratch;
  std::atomic<int> owner{0};  // the thread id handling the crash
};

HandlerState* g_state = nullptr;

void* MapPopulated(std::size_t size) {
  void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

void CopyText(const std::string& text, char* out, std::size_t capacity) {
  const std::size_t size = text.size() < capacity ? text.size() : capacity - 1;
  std::memcpy(out, text.data(), size);
  out[size] = '\0';
}

bool InstallAlternateStack() {
  stack_t stack{};
  stack.ss_sp = MapPopulated(kAlternateStackSize);
  stack.ss_size = kAlternateStackSize;
  return stack.ss_sp && ::sigaltstack(&stack, nullptr) == 0;
}

// The log path + ".dmp"; before there is a log, "<temp dir><downloader
// id>_<file version>_<local time to the millisecond>.dmp".
PathText DumpPath(const HandlerState& state, const char* logPath) {
  PathText path;
  if (logPath && *logPath) {
    path.Add(logPath).Add(".dmp");
    return path;
  }
  const LocalTime now = state.clock.Now();
  path.Add(state.tempDirectory).AddSigned(state.client->DownloaderId()).Add("_");
  path.Add(state.fileVersion).Add("_").AddNumber(now.year, 4).AddNumber(now.month, 2);
  path.AddNumber(now.day, 2).AddNumber(now.hour, 2).AddNumber(now.minute, 2);
  path.AddNumber(now.second, 2).AddNumber(now.millisecond, 3).Add(".dmp");
  return path;
}

// "<prefix><ok>, <error>[, <ok>, <error>]" as the handler's log lines read.
void LogResult(const CrashLog& log, std::string_view prefix, bool ok, int error) {
  TextBuilder<128> line;
  line.Add(prefix).AddNumber(ok ? 1 : 0).Add(", ").AddSigned(error);
  log.Line(line.view());
}

void ReleaseInstanceMutex(HandlerState& state) {
  MutexRelease result;
  if (!state.client->ReleaseInstanceMutex(result)) return;
  TextBuilder<128> line;
  line.Add(" Release mutex: ").AddNumber(result.released ? 1 : 0).Add(", ");
  line.AddSigned(result.releaseError).Add(", ").AddNumber(result.closed ? 1 : 0).Add(", ");
  line.AddSigned(result.closeError);
  state.log.Line(line.view());
}

// The "-dmp" run: our own executable, its command line "-dmp <log name>".
void StartCrashReport(const HandlerState& state, const char* logPath) {
  if (!logPath || !*logPath) return;
  char self[PATH_MAX];
  const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (size <= 0) {
    LogResult(state.log, " Start dmp process: ", false, errno);
    return;
  }
  self[size] = '\0';
  // A stub replaced or removed since it started still runs from its inode.
  constexpr char kDeleted[] = " (deleted)";
  constexpr ssize_t kDeletedLength = sizeof kDeleted - 1;
  if (size > kDeletedLength && std::strcmp(self + size - kDeletedLength, kDeleted) == 0) {
    std::strcpy(self, "/proc/self/exe");
  }
  const char* slash = std::strrchr(logPath, '/');
  char dmp[] = "-dmp";
  char* const argv[] = {self, dmp, const_cast<char*>(slash ? slash + 1 : logPath), nullptr};
  const int error = platform::ExecDetached(self, argv, environ, nullptr);
  LogResult(state.log, " Start dmp process: ", error == 0, error);
}

void HandleCrash(HandlerState& state, int signal, const siginfo_t& info, const ucontext_t& context) {
  CrashHandlerClient& client = *state.client;
  const int reportSwitch = client.ReportSwitch();
  const char* logPath = client.LogPath();
  state.log.Open(logPath);
  state.log.Line(" Exception handler entered.");
  ReleaseInstanceMutex(state);

  const PathText dumpPath = DumpPath(state, logPath);
  errno = 0;
  // A dump is always a new file: one found under its name was put there
  // by someone else, for us to fill.
  const int fd = platform::OpenForWriting(dumpPath.c_str(), platform::WriteOpening::kCreateNew);
  LogResult(state.log, " Create dmp file: ", fd >= 0, fd >= 0 ? 0 : errno);
  bool written = false;
  if (fd >= 0) {
    MinidumpWriter writer(fd, state.freezer, state.memory, state.system, state.scratch);
    written = writer.Write(signal, info, context);
    LogResult(state.log, " Write dmp file: ", written, written ? 0 : errno);
    ::close(fd);
  }
  if (written && (reportSwitch == 1 || reportSwitch == 2)) StartCrashReport(state, logPath);
  state.log.Close();
}

}  // namespace

bool CrashHandler::Install(const CrashHandlerSettings& settings, CrashHandlerClient& client) {
  if (g_state) return true;
  void* memory = MapPopulated(sizeof(HandlerState));
  if (!memory) return false;
  auto* state = new (memory) HandlerState;
  state->client = &client;
  CopyText(settings.fileVersion, state->fileVersion, sizeof state->fileVersion);
  CopyText(settings.tempDirectory, state->tempDirectory, sizeof state->tempDirectory);
  state->clock.Capture();
  state->system.Capture();
  if (!state->memory.Open() || !state->freezer.Install() || !InstallAlternateStack()) return false;
  g_state = state;

  struct sigaction action {};
  action.sa_sigaction = UnhandledExceptionHandler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // Every signal blocked while it runs: a fault inside it ends the process.
  sigfillset(&action.sa_mask);
  for (int signal : kSignals) {
    if (::sigaction(signal, &action, nullptr) != 0) return false;
  }
  return true;
}

void UnhandledExceptionHandler(int signal, siginfo_t* info, void* context) {
  HandlerState& state = *g_state;
  const auto* uc = static_cast<const ucontext_t*>(context);
  int owner = 0;
  if (!state.owner.compare_exchange_strong(owner, CurrentThreadId())) {
    // A fault of the handler itself (an abort() it reached): end at once.
    if (owner == CurrentThreadId()) DieBySignal(signal);
    state.freezer.Park(uc, signal);
  }
  HandleCrash(state, signal, *info, *uc);
  RaiseOnReturn(signal);
}

}  // namespace crash
