#pragma once
// What a test wants to know of a minidump, read with the writer's own
// format header: which streams it has, the exception, the threads and the
// modules with their build ids. Anything malformed fails the test.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test {

struct DumpedModule {
  std::string path;
  std::string buildId;  // lower-case hex; empty without a CodeView record
};

struct MinidumpSummary {
  bool valid = false;
  std::set<std::uint32_t> streams;
  std::uint32_t signal = 0;
  std::uint32_t crashThread = 0;
  std::uint64_t crashInstruction = 0;  // rip of the exception's context
  std::vector<std::uint32_t> threads;
  std::size_t threadsWithStacks = 0;
  std::vector<DumpedModule> modules;
};

MinidumpSummary ReadMinidumpSummary(const std::filesystem::path& dump);

// The GNU build id of an ELF file as `readelf -n` prints it; empty when none.
std::string BuildIdOfFile(const std::filesystem::path& elf);

}  // namespace test
