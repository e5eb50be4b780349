#pragma once
// Writes this process's minidump after a crash signal, in the compromised
// context (see the top of minidump_writer.cpp): the crashing thread's
// registers at the fault, every thread's registers and stack, the modules
// with their build ids, the system and the Linux streams readers use.

#include <signal.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>

#include "crash/dump_file.h"
#include "crash/minidump_format.h"
#include "crash/thread_freezer.h"

namespace crash {

class ProcessMemory;
class SystemSnapshot;

// The writer's working memory, reserved before any crash.
struct WriterScratch {
  struct StackRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // start == end: none
  };
  // Stack bytes kept per thread, from the stack pointer up; below it only
  // the red zone that leaf functions may use.
  static constexpr std::uint64_t kStackBytes = 32 * 1024;
  static constexpr std::uint64_t kRedZone = 128;

  char io[64 * 1024];
  char lines[16 * 1024];
  char modulePath[4096 + 1];
  StackRange stacks[ThreadFreezer::kMaxThreads];
  minidump::MDRawThread threads[ThreadFreezer::kMaxThreads];
  minidump::MDMemoryDescriptor memory[ThreadFreezer::kMaxThreads];
};

class MinidumpWriter {
 public:
  MinidumpWriter(int fd, ThreadFreezer& freezer, const ProcessMemory& memory,
                 const SystemSnapshot& system, WriterScratch& scratch)
      : file_(fd), freezer_(freezer), memory_(memory), system_(system), scratch_(scratch) {}

  // Freezes the other threads and writes the dump; false with errno set when
  // the file refused a write.
  bool Write(int signal, const siginfo_t& info, const ucontext_t& context);

 private:
  static constexpr std::size_t kMaxStreams = 12;

  void AddStream(std::uint32_t type, minidump::MDLocationDescriptor location);
  minidump::MDLocationDescriptor ThreadContext(std::size_t index);
  void FindStacks(std::size_t count);
  minidump::MDMemoryDescriptor AppendStack(const WriterScratch::StackRange& range);
  void WriteThreadAndMemoryLists(std::size_t count);
  void WriteExceptionStream(int signal, const siginfo_t& info, const ucontext_t& context);
  void WriteModuleListStream();
  void WriteSystemInfoStream();
  void WriteMiscInfoStream();
  void WriteFileStream(std::uint32_t type, const char* path, bool firstBlockOnly = false);

  DumpFile file_;
  ThreadFreezer& freezer_;
  const ProcessMemory& memory_;
  const SystemSnapshot& system_;
  WriterScratch& scratch_;
  minidump::MDRawDirectory directory_[kMaxStreams] = {};
  std::size_t streams_ = 0;
  minidump::MDLocationDescriptor crashContext_{};
};

}  // namespace crash
