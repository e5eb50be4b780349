#pragma once
// This process's own memory read through /proc/self/mem: an address that is
// not mapped or not readable gives an error instead of a second fault.

#include <cstddef>
#include <cstdint>

namespace crash {

class ProcessMemory {
 public:
  // Normal context: opens /proc/self/mem for good; false when it cannot.
  bool Open();

  // Compromised context: bytes copied into `out` (fewer at the end of a
  // mapping), 0 when none can be read.
  std::size_t Read(std::uint64_t address, void* out, std::size_t size) const;
  template <typename T>
  bool ReadObject(std::uint64_t address, T& out) const {
    return Read(address, &out, sizeof out) == sizeof out;
  }

 private:
  int fd_ = -1;
};

}  // namespace crash
