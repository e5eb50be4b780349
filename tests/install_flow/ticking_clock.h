#pragma once
// Moves a fake tick count on while alive, `ticksPerMs` fake milliseconds for
// each real one: 1 keeps real time, 1000 lets the download's 60 s stall
// limit pass in about 60 ms.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/fake_system_facts.h"

namespace flowtest {

class TickingClock {
 public:
  TickingClock(platform::FakeSystemFacts& facts, std::uint64_t ticksPerMs)
      : thread_([this, &facts, ticksPerMs] {
          while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            facts.tickCount += ticksPerMs;
          }
        }) {}
  ~TickingClock() {
    stop_ = true;
    thread_.join();
  }
  TickingClock(const TickingClock&) = delete;
  TickingClock& operator=(const TickingClock&) = delete;

 private:
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

}  // namespace flowtest
