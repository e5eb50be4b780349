#pragma once
// A crash's dump as the project's own reader (stubctl crash-report's) sees
// it: the parsed minidump for the streams, threads and modules, and the
// report the maker reads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "minidump.h"

namespace test {

// nullopt, with the reader's error as a test failure, when it refuses the dump.
std::optional<stubctl::Minidump> ReadDump(const std::filesystem::path& dump);

// stubctl crash-report's text for the dump, with `binary` for the names.
std::string CrashReport(const std::filesystem::path& dump, const std::filesystem::path& binary);

// glibc's name of a signal: "SIGSEGV".
std::string SignalName(int signal);

// Whether the report's exception line names `signal`.
bool ReportNamesSignal(const std::string& report, int signal);

// The first `count` frame lines of the report's crashed thread.
std::string CrashedThreadTop(const std::string& report, int count);

// The build id of an ELF file; empty when it has none.
std::vector<std::uint8_t> BuildIdOfFile(const std::filesystem::path& elf);

}  // namespace test
