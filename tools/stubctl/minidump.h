// A minidump read into memory and checked once: every stream, list, string
// and memory range it names lies inside the file, so what the rest of the
// reader gets can be trusted. Keeps what a crash report prints and what the
// unwinder needs; the other streams are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "crash/minidump_format.h"

namespace stubctl {

struct DumpException {
  std::uint32_t threadId = 0;
  std::uint32_t signal = 0;  // the exception code
  std::uint32_t code = 0;    // si_code, kept in the exception flags
  std::uint64_t address = 0;
  // The registers at the fault, when the stream carries them.
  std::optional<minidump::MDRawContextAMD64> context;
};

// Its stack is among the dump's memory (ReadMemory).
struct DumpThread {
  std::uint32_t id = 0;
  minidump::MDRawContextAMD64 context{};
};

struct DumpModule {
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  std::string path;
  std::vector<std::uint8_t> buildId;  // empty when the dump names none
};

class Minidump {
 public:
  // nullopt with `error` set when the bytes are no minidump of an x86-64
  // process or name anything outside themselves.
  static std::optional<Minidump> Parse(std::vector<std::uint8_t> bytes, std::string& error);

  // The dump's size in bytes.
  std::size_t Size() const { return bytes_.size(); }

  // When the dump was written (seconds since the epoch), and of which
  // process when it says so.
  std::uint32_t TimeDateStamp() const { return timeDateStamp_; }
  std::optional<std::uint32_t> ProcessId() const { return processId_; }

  // Whether the directory lists a stream of `type`, read here or not.
  bool HasStream(std::uint32_t type) const { return streams_.contains(type); }

  const std::optional<DumpException>& Exception() const { return exception_; }
  const std::vector<DumpThread>& Threads() const { return threads_; }
  const std::vector<DumpModule>& Modules() const { return modules_; }

  // The module whose image holds `address`, or nullptr. A module whose image
  // overlaps one listed before it holds none.
  const DumpModule* ModuleAt(std::uint64_t address) const;
  // Whether `address` lies in executable memory: a mapping with "x" in the
  // dump's copy of /proc/self/maps or, without one, any module's image.
  bool IsExecutable(std::uint64_t address) const;
  // Copies `size` bytes of the process's memory at `address`; false unless
  // the dump saved all of them in one range.
  bool ReadMemory(std::uint64_t address, void* out, std::size_t size) const;
  // The end of the saved range holding `address`, or 0 when none holds it.
  std::uint64_t SavedRangeEnd(std::uint64_t address) const;

 private:
  friend class MinidumpParser;

  struct MemoryRange {
    std::uint64_t start;
    std::uint64_t size;
    std::size_t offset;  // into bytes_
  };
  struct AddressRange {
    std::uint64_t start;
    std::uint64_t end;
  };
  struct ModuleRange {
    std::uint64_t start;
    std::uint64_t end;
    std::size_t index;  // into modules_
  };

  const MemoryRange* RangeAt(std::uint64_t address) const;

  std::vector<std::uint8_t> bytes_;
  std::uint32_t timeDateStamp_ = 0;
  std::optional<std::uint32_t> processId_;
  std::set<std::uint32_t> streams_;
  std::optional<DumpException> exception_;
  std::vector<DumpThread> threads_;
  std::vector<DumpModule> modules_;
  std::vector<MemoryRange> memory_;
  std::vector<AddressRange> executable_;
  std::vector<ModuleRange> moduleRanges_;  // sorted, disjoint
};

}  // namespace stubctl
