#pragma once
// A thread's registers in the dump's CONTEXT_AMD64 layout.

#include <ucontext.h>

#include <cstdint>

#include "crash/minidump_format.h"

namespace crash {

// Everything the kernel saved for a signal: integer, control, segment and
// floating-point registers.
void ContextFromUcontext(const ucontext_t& uc, minidump::MDRawContextAMD64& out);

// Only the stack and instruction pointers, as /proc tells of a thread that
// did not answer.
void ContextFromStackAndPc(std::uint64_t sp, std::uint64_t pc, minidump::MDRawContextAMD64& out);

}  // namespace crash
