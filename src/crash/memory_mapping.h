#pragma once
// One line of /proc/self/maps, parsed without allocation.

#include <cstdint>
#include <string_view>

namespace crash {

struct MemoryMapping {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t offset = 0;
  bool readable = false;
  bool executable = false;
  std::string_view path;  // into the parsed line; "[stack]", "[vdso]", or empty

  bool Contains(std::uint64_t address) const { return address >= start && address < end; }
  bool IsFile() const { return !path.empty() && path.front() == '/'; }

  // False for a line of another shape.
  static bool Parse(std::string_view line, MemoryMapping& mapping);
};

}  // namespace crash
