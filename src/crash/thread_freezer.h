#pragma once
// Stops every other thread of the process while the dump is written and
// keeps what their registers held when they stopped.
//
// Each thread listed in /proc/self/task is sent a real-time signal whose
// handler publishes the thread's ucontext (valid as long as the thread waits
// in that handler) and parks it until the process ends. A thread that blocks
// the signal, or does not answer in time, is recorded with what
// /proc/self/task/<tid>/syscall tells: its stack and instruction pointers
// when it sleeps in a system call. A thread that faults while another writes
// the dump parks the same way, with the context of its own fault.

#include <signal.h>
#include <sys/types.h>
#include <ucontext.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace crash {

struct FrozenThread {
  pid_t tid = 0;
  bool answerExpected = false;  // signalled, or parked already
  // Written by the thread itself; the context last, with release order.
  std::uint64_t threadPointer = 0;  // its fs base (glibc's pthread_self)
  std::atomic<const ucontext_t*> context{nullptr};
  // For a thread without a context: what /proc tells (0: nothing).
  std::uint64_t sp = 0;
  std::uint64_t pc = 0;
};

class ThreadFreezer {
 public:
  static constexpr std::size_t kMaxThreads = 1024;
  // How long the crashing thread waits for the others to answer. Threads
  // that keep it waiting are runnable ones the scheduler has not come to;
  // past the limit they are put at the lowest priority, so that they do not
  // slow the writing of the dump.
  static constexpr std::int64_t kAnswerLimitNs = 100'000'000;
  // How long a parked thread waits for the process to end before it ends
  // it itself, with the crash's signal: a stuck dump must not hang.
  static constexpr std::int64_t kParkLimitNs = 20'000'000'000;
  // Threads that fault while the first one is handled, remembered until the
  // thread list is made.
  static constexpr std::size_t kMaxEarlyArrivals = 32;

  // Normal context, once: the freezing signal's handler for the process.
  // The freezer must live for the rest of the process.
  bool Install();

  // Compromised context, on the crashing thread: records it as thread 0,
  // freezes the others, and returns how many threads are recorded.
  std::size_t Freeze(int crashSignal, const ucontext_t* crashContext);
  FrozenThread& thread(std::size_t index) { return threads_[index]; }

  // On any thread but the crashing one; never returns: the process ends.
  [[noreturn]] void Park(const ucontext_t* context);

 private:
  static void OnFreezeSignal(int signal, siginfo_t* info, void* context);
  void ListThreads(pid_t self);
  bool ArrivedEarly(pid_t tid) const;
  void AskThreadsToStop();
  void AwaitAnswers(int expected);
  void FillFromProc(FrozenThread& thread) const;

  int freezeSignal_ = 0;
  std::atomic<int> crashSignal_{0};
  std::atomic<int> listed_{0};    // 1 once threads_ is complete
  std::atomic<int> answered_{0};  // expected threads that gave their context
  std::atomic<int> earlyCount_{0};
  std::atomic<pid_t> early_[kMaxEarlyArrivals] = {};
  std::size_t count_ = 0;
  FrozenThread threads_[kMaxThreads];
};

}  // namespace crash
