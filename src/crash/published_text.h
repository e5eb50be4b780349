#pragma once
// A text set now and then in normal context and read by the crash handler
// in a signal handler, which may neither lock nor allocate: two fixed
// buffers, the reader gets the one last completed while a writer fills the
// other. Only a reader overtaken by two writes could see a torn text, and
// the texts kept here (the log path) are set once or twice a run.

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string_view>

namespace crash {

template <std::size_t Capacity>
class PublishedText {
 public:
  // Normal context. False (the old text stays) when `text` does not fit.
  bool Set(std::string_view text) {
    if (text.size() >= Capacity) return false;
    std::lock_guard lock(writers_);
    const int next = 1 - current_.load(std::memory_order_relaxed);
    std::memcpy(buffers_[next], text.data(), text.size());
    buffers_[next][text.size()] = '\0';
    current_.store(next, std::memory_order_release);
    return true;
  }

  // Any context, signal handlers included: "" until the first Set.
  const char* Get() const { return buffers_[current_.load(std::memory_order_acquire)]; }

 private:
  std::mutex writers_;
  std::atomic<int> current_{0};
  char buffers_[2][Capacity] = {};
};

}  // namespace crash
