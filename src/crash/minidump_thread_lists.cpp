// The ThreadList and MemoryList streams: every frozen thread's registers and
// the top of its stack. Compromised context: see minidump_writer.cpp.
#include <fcntl.h>
#include <unistd.h>

#include "crash/cpu_context.h"
#include "crash/line_reader.h"
#include "crash/memory_mapping.h"
#include "crash/minidump_writer.h"
#include "crash/process_memory.h"

namespace crash {

using namespace minidump;

namespace {

std::uint64_t StackPointer(const FrozenThread& thread) {
  const ucontext_t* context = thread.context.load(std::memory_order_acquire);
  return context ? static_cast<std::uint64_t>(context->uc_mcontext.gregs[REG_RSP]) : thread.sp;
}

// A count and its entries back to back, as the list streams are laid out.
template <typename Entry>
MDLocationDescriptor AppendList(DumpFile& file, const Entry* entries, std::size_t count) {
  const std::size_t size = kListCountSize + count * sizeof(Entry);
  const MDRVA at = file.Reserve(size);
  file.WriteAt(at, static_cast<std::uint32_t>(count));
  file.WriteAt(at + kListCountSize, entries, count * sizeof(Entry));
  return {static_cast<std::uint32_t>(size), at};
}

}  // namespace

MDLocationDescriptor MinidumpWriter::ThreadContext(std::size_t index) {
  const FrozenThread& thread = freezer_.thread(index);
  MDRawContextAMD64 context;
  if (const ucontext_t* uc = thread.context.load(std::memory_order_acquire)) {
    ContextFromUcontext(*uc, context);
  } else {
    ContextFromStackAndPc(thread.sp, thread.pc, context);
  }
  return file_.Append(context);
}

// Each stack is cut to its mapping. A stack pointer in no readable mapping
// has run off its stack (an overflow into the guard page or gap below it):
// the readable mapping just above it is the stack.
void MinidumpWriter::FindStacks(std::size_t count) {
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  for (std::size_t i = 0; i < count; ++i) scratch_.stacks[i] = {};
  if (fd < 0) return;
  constexpr std::uint64_t kRed = WriterScratch::kRedZone;
  constexpr std::uint64_t kKept = WriterScratch::kStackBytes;
  LineReader lines(fd, scratch_.lines, sizeof scratch_.lines);
  std::string_view line;
  MemoryMapping mapping;
  while (lines.Next(line)) {
    if (!MemoryMapping::Parse(line, mapping) || !mapping.readable) continue;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t sp = StackPointer(freezer_.thread(i));
      WriterScratch::StackRange& range = scratch_.stacks[i];
      if (sp == 0) continue;
      if (mapping.Contains(sp)) {
        range.start = sp - mapping.start > kRed ? sp - kRed : mapping.start;
        range.end = mapping.end - sp > kKept ? sp + kKept : mapping.end;
      } else if (range.start == range.end && mapping.start > sp && mapping.start - sp <= kKept) {
        range.start = mapping.start;
        range.end = mapping.end - mapping.start > kKept ? mapping.start + kKept : mapping.end;
      }
    }
  }
  ::close(fd);
}

MDMemoryDescriptor MinidumpWriter::AppendStack(const WriterScratch::StackRange& range) {
  static_assert(WriterScratch::kStackBytes + WriterScratch::kRedZone <= sizeof(WriterScratch::io));
  const std::size_t size = range.end - range.start;
  if (size == 0) return {};
  const std::size_t got = memory_.Read(range.start, scratch_.io, size);
  if (got == 0) return {};
  return {range.start, file_.Append(scratch_.io, got)};
}

void MinidumpWriter::WriteThreadAndMemoryLists(std::size_t count) {
  FindStacks(count);
  std::size_t stacks = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const FrozenThread& frozen = freezer_.thread(i);
    MDRawThread& thread = scratch_.threads[i];
    thread = {};
    thread.thread_id = static_cast<std::uint32_t>(frozen.tid);
    thread.teb = frozen.threadPointer;
    thread.thread_context = ThreadContext(i);
    thread.stack = AppendStack(scratch_.stacks[i]);
    if (thread.stack.memory.data_size > 0) scratch_.memory[stacks++] = thread.stack;
  }
  crashContext_ = scratch_.threads[0].thread_context;
  AddStream(kThreadListStream, AppendList(file_, scratch_.threads, count));
  AddStream(kMemoryListStream, AppendList(file_, scratch_.memory, stacks));
}

}  // namespace crash
