/*
 * Wraps write, pwrite, read, gettid, the monotonic clock and futex wait and wake as direct system
 * calls that neither allocate nor lock. The I/O loops retry after EINTR and resume after short
 * transfers. The futex calls hand the kernel a std::atomic<int> as its futex word, which the
 * static asserts below allow.
 */
#include "crash/signal_safe_io.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace crash {

namespace {

// The kernel's futex word is a plain int; std::atomic<int> has its layout.
static_assert(sizeof(std::atomic<int>) == sizeof(int));
static_assert(std::atomic<int>::is_always_lock_free);

// The kernel reads and compares the int at this address directly, so the atomic must be a bare,
// lock-free int.
int* FutexWord(std::atomic<int>* word) { return reinterpret_cast<int*>(word); }

}  // namespace

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, next, size);
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as refusal, so the loop cannot spin on a descriptor that takes
    // nothing.
    if (written <= 0) return false;
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool WriteAllAt(int fd, const void* data, std::size_t size, off_t offset) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, next, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
    // The offset moves with the data, so a short pwrite resumes at the first byte not yet written.
    offset += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

ssize_t ReadFull(int fd, void* data, std::size_t size) {
  char* next = static_cast<char*>(data);
  std::size_t total = 0;
  while (total < size) {
    const ssize_t got = ::read(fd, next + total, size - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    // An end of file before `size` bytes is no error: the short count is returned.
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // For example, 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void FutexWait(std::atomic<int>* word, int expected, std::int64_t timeoutNs) {
  // A deadline already passed returns at once, with no system call.
  if (timeoutNs <= 0) return;
  timespec timeout{static_cast<time_t>(timeoutNs / 1000000000),
                   static_cast<long>(timeoutNs % 1000000000)};
  ::syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_PRIVATE, expected, &timeout, nullptr, 0);
}

// INT32_MAX wakes every sleeper on the word.
void FutexWakeAll(std::atomic<int>* word) {
  ::syscall(SYS_futex, FutexWord(word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

}  // namespace crash
