#include "stack_walker.h"

#include <elf.h>
#include <elfutils/libdwfl.h>

#include <cstring>
#include <optional>

namespace stubctl {
namespace {

// Enough for any real stack; a corrupt one (or a loop in its unwind data)
// ends here.
constexpr std::size_t kMaxFrames = 256;
// Each thread's stack is saved apart, so walking them all reads about the
// words the dump holds: twice that, and some for small dumps, leaves real
// dumps whole, while threads listed on one shared (or huge) stack cannot
// make the walks go on without end.
constexpr std::uint64_t kWalkReadsPerDumpWord = 2;
constexpr std::uint64_t kWalkReadsAtLeast = 1u << 16;
constexpr unsigned kDwarfRsp = 7;
constexpr unsigned kDwarfRegisterCount = 17;  // rax..r15, then rip as the return address

// The unwinder learns the machine from an ELF header. The dump's modules
// may have no file at hand, so it gets one of its own; libdwfl keeps using
// it for the session's lifetime, hence static.
Elf* MachineElf() {
  static Elf64_Ehdr header = [] {
    Elf64_Ehdr h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = ELFCLASS64;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_CORE;
    h.e_machine = EM_X86_64;
    h.e_version = EV_CURRENT;
    h.e_ehsize = sizeof h;
    return h;
  }();
  static Elf* elf = [] {
    elf_version(EV_CURRENT);
    return elf_memory(reinterpret_cast<char*>(&header), sizeof header);
  }();
  return elf;
}

struct WalkState {
  std::vector<StackWalker::Frame> frames;
  std::uint64_t sp = 0;  // of the last frame unwound
};

int OnFrame(Dwfl_Frame* state, void* arg) {
  auto& walk = *static_cast<WalkState*>(arg);
  Dwarf_Addr pc = 0;
  bool activation = false;
  if (!dwfl_frame_pc(state, &pc, &activation)) return DWARF_CB_ABORT;
  Dwarf_Word sp = 0;
  if (dwfl_frame_reg(state, kDwarfRsp, &sp) == 0) walk.sp = sp;
  walk.frames.push_back({pc, activation, false});
  return walk.frames.size() < kMaxFrames ? DWARF_CB_OK : DWARF_CB_ABORT;
}

}  // namespace

// libdwfl numbers the threads from 1 in the dump's order: the dump's own
// ids may repeat or be 0. A thread's argument is its start context.
struct StackWalker::Callbacks {
  static const StackWalker& Walker(void* arg) { return *static_cast<const StackWalker*>(arg); }

  static pid_t NextThread(Dwfl*, void* arg, void** threadArg) {
    const StackWalker& walker = Walker(arg);
    const auto* previous = static_cast<const minidump::MDRawContextAMD64*>(*threadArg);
    const std::size_t next = previous == nullptr ? 0 : previous - walker.starts_.data() + 1;
    if (next >= walker.starts_.size()) return 0;
    *threadArg = const_cast<minidump::MDRawContextAMD64*>(&walker.starts_[next]);
    return static_cast<pid_t>(next + 1);
  }

  static bool GetThread(Dwfl*, pid_t tid, void* arg, void** threadArg) {
    const StackWalker& walker = Walker(arg);
    if (tid < 1 || static_cast<std::size_t>(tid) > walker.starts_.size()) return false;
    *threadArg = const_cast<minidump::MDRawContextAMD64*>(&walker.starts_[tid - 1]);
    return true;
  }

  static bool MemoryRead(Dwfl*, Dwarf_Addr address, Dwarf_Word* result, void* arg) {
    const StackWalker& walker = Walker(arg);
    return walker.Spend() && walker.dump_.ReadMemory(address, result, sizeof *result);
  }

  static bool SetInitialRegisters(Dwfl_Thread* thread, void* threadArg) {
    const auto& c = *static_cast<const minidump::MDRawContextAMD64*>(threadArg);
    const Dwarf_Word registers[kDwarfRegisterCount] = {c.rax, c.rdx, c.rcx, c.rbx, c.rsi, c.rdi,
                                                       c.rbp, c.rsp, c.r8,  c.r9,  c.r10, c.r11,
                                                       c.r12, c.r13, c.r14, c.r15, c.rip};
    return dwfl_thread_state_registers(thread, 0, kDwarfRegisterCount, registers);
  }

  static constexpr Dwfl_Thread_Callbacks kTable = {NextThread,          GetThread, MemoryRead,
                                                   SetInitialRegisters, nullptr,   nullptr};
};

StackWalker::StackWalker(const Minidump& dump, const Symbolizer& symbolizer)
    : dump_(dump),
      session_(symbolizer.Session()),
      wordsLeft_(dump.Size() / sizeof(std::uint64_t) * kWalkReadsPerDumpWord +
                 kWalkReadsAtLeast) {
  const std::optional<DumpException>& exception = dump.Exception();
  for (const DumpThread& thread : dump.Threads()) {
    const bool crashed = exception && exception->context && exception->threadId == thread.id;
    starts_.push_back(crashed ? *exception->context : thread.context);
  }
  attached_ = dwfl_attach_state(session_, MachineElf(), 1, &Callbacks::kTable, this);
}

StackWalker::Stack StackWalker::Walk(std::size_t index) const {
  WalkState walk;
  const bool complete = attached_ && dwfl_getthread_frames(session_, static_cast<pid_t>(index + 1),
                                                           OnFrame, &walk) == 0;
  if (walk.frames.empty()) {
    // Not even the first frame: the thread's own registers still are one.
    walk.frames.push_back({starts_[index].rip, true, false});
    walk.sp = starts_[index].rsp;
  }
  Stack stack;
  if (!complete && walk.frames.size() < kMaxFrames) stack.cut = !ScanFrom(walk.sp, walk.frames);
  stack.frames = std::move(walk.frames);
  return stack;
}

bool StackWalker::Spend() const {
  if (wordsLeft_ == 0) return false;
  --wordsLeft_;
  return true;
}

bool StackWalker::ScanFrom(std::uint64_t sp, std::vector<Frame>& frames) const {
  const std::uint64_t end = dump_.SavedRangeEnd(sp);
  for (std::uint64_t at = sp; at + sizeof(std::uint64_t) <= end && frames.size() < kMaxFrames;
       at += sizeof(std::uint64_t)) {
    if (!Spend()) return false;
    std::uint64_t word = 0;
    if (dump_.ReadMemory(at, &word, sizeof word) && dump_.IsExecutable(word)) {
      frames.push_back({word, false, true});
    }
  }
  return true;
}

}  // namespace stubctl
