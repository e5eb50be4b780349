/*
 * Reads crash dumps through the project's own stubctl reader and report code, so tests can check
 * what a person reading the crash would see. Bytes loads a whole file, ReadDump parses it, and
 * CrashReport renders the text report. ReportNamesSignal and CrashedThreadTop search that report
 * text. A dump the reader refuses is recorded as a test failure, and the caller is still given the
 * empty result.
 */
#include "crash/dump_reading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "crash_report.h"
#include "elf_identity.h"
#include "fixtures/temp_dir.h"

namespace test {

namespace {

std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
  const std::string text = ReadFile(file);
  return {text.begin(), text.end()};
}

}  // namespace

std::optional<stubctl::Minidump> ReadDump(const std::filesystem::path& dump) {
  std::string error;
  std::optional<stubctl::Minidump> parsed = stubctl::Minidump::Parse(Bytes(dump), error);
  if (!parsed) ADD_FAILURE() << dump << ": " << error;
  return parsed;
}

std::string CrashReport(const std::filesystem::path& dump, const std::filesystem::path& binary) {
  std::ostringstream out;
  EXPECT_EQ(stubctl::ReportCrashDump({Bytes(dump), dump.string()}, binary.string(), out), 0);
  return out.str();
}

std::string SignalName(int signal) { return std::string("SIG") + sigabbrev_np(signal); }

bool ReportNamesSignal(const std::string& report, int signal) {
  // The line is matched exactly, with its leading newline. For SIGSEGV this gives "\nException:
  // SIGSEGV (11), ", so a signal named anywhere else in the report does not count.
  const std::string line = "\nException: " + SignalName(signal) + " (" + std::to_string(signal) + "), ";
  return report.find(line) != std::string::npos;
}

std::string CrashedThreadTop(const std::string& report, int count) {
  const std::size_t header = report.find(" (crashed):\n");
  if (header == std::string::npos) return {};
  // The search starts on the line after the crashed-thread header. It ends at the first blank
  // line, which closes that thread's block.
  std::istringstream lines(report.substr(report.find('\n', header) + 1));
  std::string top;
  int frames = 0;
  // Inlined callers continue a frame on lines of their own.
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    // Only lines that start with "  #" count as frames; any other line is added to the frame above
    // it. With count 2, frames #0 and #1 and their inlined lines are kept, and the loop stops when
    // #2 is reached.
    if (line.starts_with("  #") && ++frames > count) break;
    top += line + '\n';
  }
  return top;
}

std::vector<std::uint8_t> BuildIdOfFile(const std::filesystem::path& elf) {
  std::string error;
  const std::optional<stubctl::ElfIdentity> identity = stubctl::ReadElfIdentity(elf.string(), error);
  if (!identity) ADD_FAILURE() << error;
  return identity ? identity->buildId : std::vector<std::uint8_t>();
}

}  // namespace test
