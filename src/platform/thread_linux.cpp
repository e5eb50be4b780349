/*
 * Runs a body on a std::thread that has an alternate signal stack of its own. The thread reports
 * its end through a Completion that the Thread object and the thread share. Because the lambda
 * holds the Completion by shared_ptr, a detached thread can still mark it done after the Thread is
 * gone. Join waits on the Completion's condition variable and joins only once done is set. The
 * destructor joins a finished thread and detaches a running one.
 */
#include "platform/thread.h"

#include <easylogging++.h>
#include <signal.h>
#include <sys/mman.h>

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

// A stack for signal handlers installed with SA_ONSTACK, for the thread
// that makes it: the crash handler then runs even when the thread's own
// stack has overflowed. Mapped untouched; pages come as the handler uses them.
class AlternateSignalStack {
 public:
  AlternateSignalStack() {
    void* memory = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    // If mmap fails, memory_ stays null, the destructor does nothing, and the thread runs without
    // an alternate stack.
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kSize;
    if (::sigaltstack(&stack, nullptr) == 0) {
      memory_ = memory;
    } else {
      ::munmap(memory, kSize);
    }
  }
  ~AlternateSignalStack() {
    // The stack is disabled before it is unmapped, so the thread never keeps an alternate stack in
    // freed memory.
    if (!memory_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(memory_, kSize);
  }
  AlternateSignalStack(const AlternateSignalStack&) = delete;
  AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

 private:
  static constexpr std::size_t kSize = 128 * 1024;
  void* memory_ = nullptr;
};

}  // namespace

struct Thread::Completion {
  void MarkDone() {
    std::lock_guard lock(mutex);
    done = true;
    changed.notify_all();
  }
  bool IsDone() {
    std::lock_guard lock(mutex);
    return done;
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
};

Thread::Thread() = default;

Thread::~Thread() {
  if (!thread_.joinable()) return;
  if (completion_->IsDone()) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool Thread::Start(std::function<void()> body) {
  if (completion_) return false;
  auto completion = std::make_shared<Completion>();
  try {
    thread_ = std::thread([completion, body = std::move(body)] {
      {
        // The inner block releases the signal stack before MarkDone, so the stack is already gone
        // when a waiter sees done.
        const AlternateSignalStack signalStack;
        body();
      }
      completion->MarkDone();
    });
  } catch (const std::system_error& error) {
    LOG(ERROR) << "Thread: cannot start: " << error.what();
    return false;
  }
  // completion_ is set only after the thread has been created, so a failed Start leaves IsStarted
  // false.
  completion_ = std::move(completion);
  return true;
}

bool Thread::Join(std::uint32_t timeoutMs) {
  if (!completion_) return false;
  {
    std::unique_lock lock(completion_->mutex);
    if (!WaitWithTimeout(completion_->changed, lock, timeoutMs,
                         [this] { return completion_->done; })) {
      return false;
    }
  }
  // A later Join finds the thread already joined.
  if (thread_.joinable()) thread_.join();
  return true;
}

bool Thread::IsStarted() const { return completion_ != nullptr; }

bool Thread::IsRunning() const { return completion_ && !completion_->IsDone(); }

}  // namespace platform
