/*
 * Fills a minidump AMD64 context record from what Linux provides: either the full ucontext a
 * signal handler receives, or only a stack and instruction pointer. Both zero the record first, so
 * any register not copied reads as zero. context_flags tells the dump's reader which register
 * groups hold real values.
 */
#include "crash/cpu_context.h"

#include <cstring>

namespace crash {

using minidump::MDRawContextAMD64;

void ContextFromUcontext(const ucontext_t& uc, MDRawContextAMD64& out) {
  std::memset(&out, 0, sizeof out);
  const greg_t* r = uc.uc_mcontext.gregs;
  out.context_flags = minidump::kContextAmd64Full | minidump::kContextAmd64Segments;
  // REG_CSGSFS packs cs, gs, fs and ss, 16 bits each.
  const auto csgsfs = static_cast<std::uint64_t>(r[REG_CSGSFS]);
  // Sixteen bits per register, lowest first: 0x002B000000000033 gives cs 0x33, gs 0, fs 0 and ss
  // 0x2B.
  out.cs = static_cast<std::uint16_t>(csgsfs);
  out.gs = static_cast<std::uint16_t>(csgsfs >> 16);
  out.fs = static_cast<std::uint16_t>(csgsfs >> 32);
  out.ss = static_cast<std::uint16_t>(csgsfs >> 48);
  // The record keeps 32 bits of flags; the upper half of the saved value is dropped.
  out.eflags = static_cast<std::uint32_t>(r[REG_EFL]);
  out.rax = static_cast<std::uint64_t>(r[REG_RAX]);
  out.rcx = static_cast<std::uint64_t>(r[REG_RCX]);
  out.rdx = static_cast<std::uint64_t>(r[REG_RDX]);
  out.rbx = static_cast<std::uint64_t>(r[REG_RBX]);
  out.rsp = static_cast<std::uint64_t>(r[REG_RSP]);
  out.rbp = static_cast<std::uint64_t>(r[REG_RBP]);
  out.rsi = static_cast<std::uint64_t>(r[REG_RSI]);
  out.rdi = static_cast<std::uint64_t>(r[REG_RDI]);
  out.r8 = static_cast<std::uint64_t>(r[REG_R8]);
  out.r9 = static_cast<std::uint64_t>(r[REG_R9]);
  out.r10 = static_cast<std::uint64_t>(r[REG_R10]);
  out.r11 = static_cast<std::uint64_t>(r[REG_R11]);
  out.r12 = static_cast<std::uint64_t>(r[REG_R12]);
  out.r13 = static_cast<std::uint64_t>(r[REG_R13]);
  out.r14 = static_cast<std::uint64_t>(r[REG_R14]);
  out.r15 = static_cast<std::uint64_t>(r[REG_R15]);
  out.rip = static_cast<std::uint64_t>(r[REG_RIP]);
  // The kernel's FXSAVE image has the dump's layout byte for byte.
  if (uc.uc_mcontext.fpregs) {
    // The build fails if the kernel's floating-point area and the record's save area ever differ
    // in size, so the memcpy below cannot overrun either.
    static_assert(sizeof(*uc.uc_mcontext.fpregs) == sizeof(out.flt_save));
    std::memcpy(&out.flt_save, uc.uc_mcontext.fpregs, sizeof out.flt_save);
    // The record also holds MXCSR in a field of its own, copied from the FXSAVE image.
    out.mx_csr = out.flt_save.mx_csr;
  }
}

void ContextFromStackAndPc(std::uint64_t sp, std::uint64_t pc, MDRawContextAMD64& out) {
  std::memset(&out, 0, sizeof out);
  // Control only: readers take rsp and rip, and every other register stays zero.
  out.context_flags = minidump::kContextAmd64Control;
  out.rsp = sp;
  out.rip = pc;
}

}  // namespace crash
