/*
 * Reads this process's own memory as file offsets in /proc/self/mem, opened once by Open and used
 * by every later Read.
 */
#include "crash/process_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace crash {

bool ProcessMemory::Open() {
  if (fd_ < 0) fd_ = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  return fd_ >= 0;
}

std::size_t ProcessMemory::Read(std::uint64_t address, void* out, std::size_t size) const {
  // Addresses above INT64_MAX would turn negative as an off_t offset, so they read nothing.
  if (fd_ < 0 || address > static_cast<std::uint64_t>(INT64_MAX)) return 0;
  std::size_t total = 0;
  while (total < size) {
    const ssize_t got = ::pread(fd_, static_cast<char*>(out) + total, size - total,
                                static_cast<off_t>(address + total));
    if (got < 0 && errno == EINTR) continue;
    // An unreadable page ends the loop; the bytes read before it are still returned.
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

}  // namespace crash
