// The frames of a crashed process's threads. libdwfl's unwinder runs over
// the registers and stack copies the dump saved, with the modules' unwind
// tables (and x86-64 frame pointers where a module has none). Where it
// stops short, the rest of the saved stack is scanned for words that point
// into executable code: return addresses, most likely, marked as scanned.
#pragma once

#include <cstdint>
#include <vector>

#include "minidump.h"
#include "symbolizer.h"

namespace stubctl {

class StackWalker {
 public:
  struct Frame {
    std::uint64_t pc = 0;
    // The pc is where the thread was (the crash, a signal), not a return
    // address: names are looked up at the pc itself, not just before it.
    bool activation = false;
    bool scanned = false;

    std::uint64_t LookupAddress() const { return activation ? pc : pc - 1; }
  };

  // A thread's frames, innermost first. `cut` when the walk stopped short
  // because the walks before it had read all the dump's size allows.
  struct Stack {
    std::vector<Frame> frames;
    bool cut = false;
  };

  // Takes over the symbolizer's session for the dump's threads; one walker
  // per symbolizer. Both must outlive the walker.
  StackWalker(const Minidump& dump, const Symbolizer& symbolizer);

  // The frames of the dump's thread at `index`.
  Stack Walk(std::size_t index) const;

 private:
  struct Callbacks;  // libdwfl's view of the dump
  friend struct Callbacks;

  // False once the walks have read all the words they may.
  bool Spend() const;
  // False when the budget ran out before the end of the saved stack.
  bool ScanFrom(std::uint64_t sp, std::vector<Frame>& frames) const;

  const Minidump& dump_;
  Dwfl* session_;
  // The registers each thread's walk starts from: those at the fault for
  // the crashed thread, else those the thread list saved.
  std::vector<minidump::MDRawContextAMD64> starts_;
  bool attached_ = false;
  // Words of memory the walks of all threads may still read.
  mutable std::uint64_t wordsLeft_;
};

}  // namespace stubctl
