// stubctl crash-report on the dump of a real crash: a test program that
// writes through a null pointer under the program's crash handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crash_report_paths.h"
#include "fixtures/run_command.h"
#include "fixtures/temp_dir.h"

namespace fs = std::filesystem;

namespace crashtest {
namespace {

using test::CommandResult;
using test::RunCommand;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The lines of `text` from the one starting with `first` up to the next
// empty line.
std::string Section(const std::string& text, const std::string& first) {
  const std::size_t start = text.find(first);
  if (start == std::string::npos) return {};
  const std::size_t end = text.find("\n\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string FrameLine(const std::string& thread, int number) {
  const std::string mark = "  #" + std::to_string(number) + (number < 10 ? "  " : " ");
  const std::size_t start = thread.find(mark);
  if (start == std::string::npos) return {};
  return thread.substr(start, thread.find("\n  #", start + 1) - start);
}

// What readelf -n says the file's build id is.
std::string ReadelfBuildId(const std::string& file) {
  const CommandResult notes = RunCommand({"readelf", "-n", file});
  std::smatch match;
  static const std::regex kBuildId("Build ID: ([0-9a-f]+)");
  return std::regex_search(notes.out, match, kBuildId) ? match[1].str() : std::string();
}

// One crash for all the tests: the crasher runs from a copy that is then
// stripped, as a shipped program is, and its dump is read with and without
// the unstripped binary.
class RealCrashTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    const fs::path shipped = dir_->path() / "crasher";
    fs::copy_file(CrasherProgram(), shipped);
    const CommandResult run = RunCommand({shipped.string(), dir_->File("crasher.log")});
    crashedThread_ = run.out.substr(0, run.out.find('\n'));
    crashExitCode_ = run.exitCode;
    RunCommand({"strip", shipped.string()});
    RunCommand(
        {"objcopy", "--only-keep-debug", CrasherProgram().string(), dir_->File("crasher.debug")});
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::string DumpFile() { return dir_->File("crasher.log.dmp"); }

  static CommandResult Report(std::vector<std::string> args) {
    args.insert(args.begin(), {StubctlProgram().string(), "crash-report", DumpFile()});
    return RunCommand(args);
  }

  static test::TempDir* dir_;
  static std::string crashedThread_;
  static int crashExitCode_;
};

test::TempDir* RealCrashTest::dir_ = nullptr;
std::string RealCrashTest::crashedThread_;
int RealCrashTest::crashExitCode_ = 0;

TEST_F(RealCrashTest, TheCrashWroteADump) {
  EXPECT_EQ(crashExitCode_, -1) << "the crasher did not end by its signal";
  ASSERT_FALSE(crashedThread_.empty());
  ASSERT_TRUE(fs::is_regular_file(DumpFile()));
}

TEST_F(RealCrashTest, TheExceptionIsTheNullWriteOnTheCrashingThread) {
  const CommandResult result = Report({});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.out,
                       "Exception: SIGSEGV (11), code 1 (SEGV_MAPERR), address "
                       "0x0000000000000000, thread " +
                           crashedThread_ + "\n"))
      << result.out;
}

TEST_F(RealCrashTest, WithTheBinaryTheCrashingFrameHasItsFunctionAndLine) {
  const CommandResult result = Report({"--binary", CrasherProgram().string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string thread = Section(result.out, "Thread " + crashedThread_ + " (crashed):");
  EXPECT_TRUE(Contains(FrameLine(thread, 0), "crasher+0x")) << thread;
  EXPECT_TRUE(Contains(FrameLine(thread, 0), "(anonymous namespace)::CrashHere()+0x")) << thread;
  EXPECT_TRUE(Contains(FrameLine(thread, 0), "crasher.cpp:")) << thread;
  // The callers come from the unwind tables, not from a scan.
  EXPECT_TRUE(Contains(FrameLine(thread, 1), "(anonymous namespace)::DoWork()")) << thread;
  EXPECT_TRUE(Contains(FrameLine(thread, 2), "  main+0x")) << thread;
  EXPECT_FALSE(Contains(FrameLine(thread, 1), "(scan)")) << thread;
  EXPECT_FALSE(Contains(FrameLine(thread, 2), "(scan)")) << thread;
}

// _start has no debug information; the unit compiled before it must not
// lend it a line.
TEST_F(RealCrashTest, CodeWithoutDebugInformationGetsNoSourceLine) {
  const CommandResult result = Report({"--binary", CrasherProgram().string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string thread = Section(result.out, "Thread " + crashedThread_ + " (crashed):");
  const std::size_t start = thread.find("  _start+0x");
  ASSERT_NE(start, std::string::npos) << thread;
  EXPECT_EQ(thread.substr(start, thread.find('\n', start) - start).find(" at "), std::string::npos)
      << thread;
}

TEST_F(RealCrashTest, TheDebugFileNamesFramesAsTheUnstrippedBinaryDoes) {
  const CommandResult withBinary = Report({"--binary", CrasherProgram().string()});
  const CommandResult withDebugFile = Report({"--binary", dir_->File("crasher.debug")});
  ASSERT_EQ(withDebugFile.exitCode, 0) << withDebugFile.err;
  EXPECT_EQ(withDebugFile.err, "");
  const std::string marker = "Thread " + crashedThread_ + " (crashed):";
  EXPECT_EQ(Section(withDebugFile.out, marker), Section(withBinary.out, marker));
}

TEST_F(RealCrashTest, WithoutTheBinaryTheStrippedProgramGivesNoNames) {
  const CommandResult result = Report({});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string thread = Section(result.out, "Thread " + crashedThread_ + " (crashed):");
  EXPECT_TRUE(Contains(FrameLine(thread, 0), "crasher+0x")) << thread;
  EXPECT_FALSE(Contains(thread, "CrashHere")) << thread;
  // Its unwind tables are still there: the callers are found all the same.
  EXPECT_FALSE(Contains(FrameLine(thread, 1), "(scan)")) << thread;
}

TEST_F(RealCrashTest, TheOtherThreadIsShownWhereItWaits) {
  const CommandResult result = Report({"--binary", CrasherProgram().string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string threads = result.out.substr(0, result.out.find("Modules:"));
  std::size_t others = 0;
  for (std::size_t at = threads.find("\nThread "); at != std::string::npos;
       at = threads.find("\nThread ", at + 1)) {
    if (threads.compare(at + 8, crashedThread_.size() + 1, crashedThread_ + " ") != 0) ++others;
  }
  EXPECT_EQ(others, 1u) << result.out;
  EXPECT_TRUE(Contains(threads, "(anonymous namespace)::BlockForever()+0x")) << result.out;
}

TEST_F(RealCrashTest, ABinaryOfAnotherBuildIsUsedWithAWarning) {
  const CommandResult result = Report({"--binary", StubctlProgram().string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.err, "warning: the build id of " + StubctlProgram().string()))
      << result.err;
  EXPECT_TRUE(Contains(result.err, "differs from that of " + dir_->File("crasher"))) << result.err;
}

TEST_F(RealCrashTest, TheModulesCarryTheBuildIdsReadelfReads) {
  const CommandResult result = Report({});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::istringstream modules(result.out.substr(result.out.find("Modules:\n") + 9));
  std::size_t checked = 0;
  bool sawProgram = false;
  for (std::string line; std::getline(modules, line);) {
    std::istringstream fields(line);
    std::string base, size, buildId, path;
    fields >> base >> size >> buildId >> path;
    SCOPED_TRACE(line);
    if (!fs::is_regular_file(path)) continue;
    EXPECT_EQ(buildId, ReadelfBuildId(path));
    sawProgram = sawProgram || path == dir_->File("crasher");
    ++checked;
  }
  EXPECT_TRUE(sawProgram) << result.out;
  EXPECT_GE(checked, 2u) << "the program and at least its C library";
  EXPECT_EQ(ReadelfBuildId(CrasherProgram().string()), ReadelfBuildId(dir_->File("crasher")));
}

}  // namespace
}  // namespace crashtest
