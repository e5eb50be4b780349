#pragma once
// What lldb makes of a minidump with the program's binary: the threads and
// the crashing thread's backtrace, as a person would first ask for them.

#include <filesystem>
#include <string>

#include "fixtures/run_command.h"

namespace test {

inline std::string LldbThreadsAndBacktrace(const std::filesystem::path& dump,
                                           const std::filesystem::path& binary) {
  return RunCommand({"lldb", "--batch", "--core", dump.string(), binary.string(), "-o",
                     "thread list", "-o", "bt"})
      .out;
}

}  // namespace test
