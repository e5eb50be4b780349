#pragma once
// System calls wrapped for the crash handler's compromised context (see
// crash_handler.cpp): no allocation, no locks, no stdio, errno kept by the
// caller where it matters.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace crash {

// Writes all of `data`, retrying after interruptions and short writes;
// false with errno set when the descriptor refuses.
bool WriteAll(int fd, const void* data, std::size_t size);
bool WriteAllAt(int fd, const void* data, std::size_t size, off_t offset);

// Reads until `size` bytes or the end; the count read, -1 with errno set.
ssize_t ReadFull(int fd, void* data, std::size_t size);

pid_t CurrentThreadId();

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t MonotonicNanoseconds();

// Sleeps while `*word` holds `expected`, for at most `timeoutNs`; returns at
// once when it holds something else. Wakes may come early: callers loop.
void FutexWait(std::atomic<int>* word, int expected, std::int64_t timeoutNs);
void FutexWakeAll(std::atomic<int>* word);

}  // namespace crash
