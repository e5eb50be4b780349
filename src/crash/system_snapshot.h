#pragma once
// What the dump says about the machine and the process that does not change
// while it runs, taken once in normal context (sysconf and the like are no
// business of a signal handler).

#include <cstdint>

#include "crash/minidump_format.h"

namespace crash {

class SystemSnapshot {
 public:
  void Capture();

  const minidump::MDRawSystemInfo& systemInfo() const { return systemInfo_; }
  // "Linux <release> <version> <machine>", for the SystemInfo's CSD text.
  const char* kernelDescription() const { return kernel_; }
  std::uint32_t startTime() const { return startTime_; }  // seconds since the epoch
  long clockTicksPerSecond() const { return ticksPerSecond_; }

 private:
  minidump::MDRawSystemInfo systemInfo_{};
  char kernel_[512] = {};
  std::uint32_t startTime_ = 0;
  long ticksPerSecond_ = 100;
};

}  // namespace crash
