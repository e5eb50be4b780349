/*
 * Stops every other thread while the crashing thread writes its dump. Freeze puts the crashing
 * thread in slot 0, lists the others from /proc/self/task, sets listed_, then signals each with
 * tgkill and waits, up to a deadline, until answered_ reaches the number signalled. A signalled
 * thread runs Park: it stores its ucontext in its own slot, counts itself, sleeps out its deadline
 * and dies by the crash signal. Threads that never answer get sp and pc from their syscall file.
 */
#include "crash/thread_freezer.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "crash/default_action.h"
#include "crash/signal_safe_io.h"
#include "crash/text_builder.h"

namespace crash {

namespace {

// The one freezer of the process, for the freezing signal's handler.
ThreadFreezer* g_freezer = nullptr;

// A file that cannot be opened and a failed read both give 0, so callers see an empty text.
std::size_t ReadSmallFile(const char* path, char* out, std::size_t capacity) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t got = ReadFull(fd, out, capacity);
  ::close(fd);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

TextBuilder<64> TaskFile(pid_t tid, const char* name) {
  TextBuilder<64> path;
  path.Add("/proc/self/task/").AddNumber(static_cast<std::uint64_t>(tid)).Add("/").Add(name);
  return path;
}

// Hexadecimal digits at the front of `text`, an optional "0x" first.
std::uint64_t LeadingHex(std::string_view text) {
  if (text.starts_with("0x")) text.remove_prefix(2);
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) break;
    // Example: "0x1f" gives 1, then 1 << 4 | 15 = 31; the first non-hex character ends the scan.
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// Whether the thread's "SigBlk:" mask in its status file holds `signal`.
bool BlocksSignal(pid_t tid, int signal) {
  char text[4096];
  const std::size_t size = ReadSmallFile(TaskFile(tid, "status").c_str(), text, sizeof text);
  const std::string_view status(text, size);
  const std::size_t at = status.find("\nSigBlk:");
  if (at == std::string_view::npos) return false;
  std::string_view mask = status.substr(at + 8);
  while (!mask.empty() && (mask.front() == '\t' || mask.front() == ' ')) mask.remove_prefix(1);
  // Signal n is bit n - 1 of the mask, so signal 10 tests bit 9. A status file with no SigBlk line
  // counts as not blocking, and that thread is still signalled.
  return (LeadingHex(mask) >> (signal - 1) & 1) != 0;
}

// Decimal thread id from a directory entry's name; 0 for "." and "..".
pid_t ThreadIdOf(const char* name) {
  pid_t tid = 0;
  for (; *name >= '0' && *name <= '9'; ++name) tid = tid * 10 + (*name - '0');
  return *name == '\0' ? tid : 0;
}

}  // namespace

bool ThreadFreezer::Install() {
  // Chosen away from the first real-time signals, which libraries tend to take.
  freezeSignal_ = SIGRTMIN + 5;
  g_freezer = this;
  struct sigaction action {};
  action.sa_sigaction = OnFreezeSignal;
  // SA_ONSTACK runs the handler on the thread's alternate stack if it has one, so a thread with an
  // overflowed stack can still park; the full mask keeps other signals out while it does.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigfillset(&action.sa_mask);
  return ::sigaction(freezeSignal_, &action, nullptr) == 0;
}

void ThreadFreezer::OnFreezeSignal(int, siginfo_t*, void* context) {
  g_freezer->Park(static_cast<const ucontext_t*>(context));
}

std::size_t ThreadFreezer::Freeze(int crashSignal, const ucontext_t* crashContext) {
  const pid_t self = CurrentThreadId();
  // Stored first, so that a parked thread whose deadline runs out dies by the crash's own signal.
  crashSignal_.store(crashSignal);
  threads_[0].tid = self;
  threads_[0].threadPointer = static_cast<std::uint64_t>(::pthread_self());
  threads_[0].context.store(crashContext, std::memory_order_release);
  count_ = 1;
  ListThreads(self);
  // Set only once the list is complete: Park waits for it before searching threads_ for its slot.
  listed_.store(1, std::memory_order_release);
  FutexWakeAll(&listed_);
  AskThreadsToStop();
  for (std::size_t i = 1; i < count_; ++i) {
    // A thread with no context never answered: it gets the lowest priority, 19, and its sp and pc
    // come from its syscall file.
    if (threads_[i].context.load(std::memory_order_acquire)) continue;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(threads_[i].tid), 19);
    FillFromProc(threads_[i]);
  }
  return count_;
}

void ThreadFreezer::ListThreads(pid_t self) {
  const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  alignas(dirent64) char entries[4096];
  for (;;) {
    // The raw system call fills a stack buffer with no DIR stream; each batch is walked entry by
    // entry by d_reclen.
    const long got = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const pid_t tid = ThreadIdOf(entry->d_name);
      // Once every slot is taken, the rest of the threads are left out, though the directory is
      // still read to its end.
      if (tid == 0 || tid == self || count_ == kMaxThreads) continue;
      FrozenThread& thread = threads_[count_++];
      thread.tid = tid;
      // One in our crash handler blocks every signal, but parks by itself.
      thread.answerExpected = ArrivedEarly(tid) || !BlocksSignal(tid, freezeSignal_);
    }
  }
  ::close(dir);
}

bool ThreadFreezer::ArrivedEarly(pid_t tid) const {
  const int count = earlyCount_.load();
  for (int i = 0; i < count && i < static_cast<int>(kMaxEarlyArrivals); ++i) {
    if (early_[i].load() == tid) return true;
  }
  return false;
}

void ThreadFreezer::AskThreadsToStop() {
  const pid_t pid = ::getpid();
  int expected = 0;
  for (std::size_t i = 1; i < count_; ++i) {
    FrozenThread& thread = threads_[i];
    if (!thread.answerExpected) continue;
    // A thread that has ended meanwhile answers nothing.
    if (!ArrivedEarly(thread.tid) && ::syscall(SYS_tgkill, pid, thread.tid, freezeSignal_) != 0) {
      thread.answerExpected = false;
      continue;
    }
    ++expected;
  }
  AwaitAnswers(expected);
}

void ThreadFreezer::AwaitAnswers(int expected) {
  const std::int64_t deadline = MonotonicNanoseconds() + kAnswerLimitNs;
  for (;;) {
    const int answered = answered_.load(std::memory_order_acquire);
    if (answered >= expected) return;
    const std::int64_t left = deadline - MonotonicNanoseconds();
    if (left <= 0) return;
    // Sleeps only while answered_ still holds the value just read, so an answer arriving in
    // between ends the wait at once.
    FutexWait(&answered_, answered, left);
  }
}

// /proc/self/task/<tid>/syscall: "nr arg1 .. arg6 sp pc" for a thread
// sleeping in a system call, "-1 sp pc" when blocked elsewhere, "running".
void ThreadFreezer::FillFromProc(FrozenThread& thread) const {
  char text[256];
  const std::size_t size = ReadSmallFile(TaskFile(thread.tid, "syscall").c_str(), text, sizeof text);
  std::string_view words(text, size);
  while (!words.empty() && (words.back() == '\n' || words.back() == ' ')) words.remove_suffix(1);
  const std::size_t lastBlank = words.rfind(' ');
  if (words.starts_with("running") || lastBlank == std::string_view::npos) return;
  const std::size_t blankBefore = words.rfind(' ', lastBlank - 1);
  if (blankBefore == std::string_view::npos) return;
  thread.pc = LeadingHex(words.substr(lastBlank + 1));
  // Example: "0 0x3 0x7ffd1000 0x4011a0" gives pc 0x4011a0 from the last word and sp 0x7ffd1000
  // from the one before it.
  thread.sp = LeadingHex(words.substr(blankBefore + 1, lastBlank - blankBefore - 1));
}

void ThreadFreezer::Park(const ucontext_t* context) {
  const std::int64_t deadline = MonotonicNanoseconds() + kParkLimitNs;
  const pid_t self = CurrentThreadId();
  // A thread signalled before the list is published notes its tid in early_, so ListThreads
  // expects its answer even though it blocks every signal, and AskThreadsToStop sends it no second
  // signal.
  if (listed_.load(std::memory_order_acquire) == 0) {
    // A slot claimed but not yet written reads 0 and matches nobody.
    const int slot = earlyCount_.fetch_add(1);
    if (slot < static_cast<int>(kMaxEarlyArrivals)) early_[slot].store(self);
  }
  while (listed_.load(std::memory_order_acquire) == 0) {
    const std::int64_t left = deadline - MonotonicNanoseconds();
    if (left <= 0) break;
    FutexWait(&listed_, 0, left);
  }
  // If the wait ran out with listed_ still 0, no slot is searched and the thread goes straight on
  // to dying.
  for (std::size_t i = 1; i < count_ && listed_.load() != 0; ++i) {
    FrozenThread& thread = threads_[i];
    // A slot that already holds a context is skipped, so a second freeze signal to the same thread
    // does not overwrite it.
    if (thread.tid != self || thread.context.load() != nullptr) continue;
    thread.threadPointer = static_cast<std::uint64_t>(::pthread_self());
    thread.context.store(context, std::memory_order_release);
    if (thread.answerExpected) {
      answered_.fetch_add(1, std::memory_order_release);
      FutexWakeAll(&answered_);
    }
    break;
  }
  // Nothing ever wakes this word: the process ends around the sleeper.
  std::atomic<int> never{0};
  for (std::int64_t left; (left = deadline - MonotonicNanoseconds()) > 0;) {
    FutexWait(&never, 0, left);
  }
  // With no crash signal stored, the thread dies by SIGABRT.
  DieBySignal(crashSignal_.load() != 0 ? crashSignal_.load() : SIGABRT);
}

}  // namespace crash
