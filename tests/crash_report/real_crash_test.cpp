// stubctl crash-report on the dump of a real crash: crash-driver writing
// through a null pointer under the program's crash handler while another
// thread sleeps.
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

// The lines of `text` from the first starting with `first` (from `from`
// on) up to the next empty line.
std::string Section(const std::string& text, const std::string& first, std::size_t from = 0) {
  // Returns an empty string when `first` is missing. It returns the rest of the text when no blank
  // line follows, and it never includes the blank line itself.
  const std::size_t start = text.find(first, from);
  if (start == std::string::npos) return {};
  const std::size_t end = text.find("\n\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string FrameLine(const std::string& thread, int number) {
  // Numbers below 10 get two spaces after them, so frame 1's mark "  #1  " cannot match the start
  // of "  #12 ".
  const std::string mark = "  #" + std::to_string(number) + (number < 10 ? "  " : " ");
  const std::size_t start = thread.find(mark);
  if (start == std::string::npos) return {};
  // For the last frame no next marker is found; npos - start is then larger than what is left, and
  // substr takes the rest of the string.
  return thread.substr(start, thread.find("\n  #", start + 1) - start);
}

// What readelf -n says the file's build id is.
std::string ReadelfBuildId(const std::string& file) {
  const CommandResult notes = RunCommand({"readelf", "-n", file});
  std::smatch match;
  static const std::regex kBuildId("Build ID: ([0-9a-f]+)");
  // Returns an empty string when readelf prints no build id.
  return std::regex_search(notes.out, match, kBuildId) ? match[1].str() : std::string();
}

// One crash for all the tests: the driver runs from a copy that is then
// stripped, as a shipped program is, and its dump is read with and without
// the unstripped binary.
class RealCrashTest : public ::testing::Test {
 protected:
  // The order matters. The copy is made before the run, so the dump records the copy's path.
  // Stripping comes after the crash, so a report without --binary reads a stripped file. The debug
  // file is taken from the unstripped original.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    const fs::path shipped = Shipped();
    fs::copy_file(CrashDriverProgram(), shipped);
    // The dump lands next to the log path with ".dmp" appended, which is where DumpFile looks.
    crashExitCode_ = RunCommand({shipped.string(), dir_->str(), "sleeping-threads", "0", "1",
                                 dir_->File("driver.log")})
                         .exitCode;
    RunCommand({"strip", shipped.string()});
    RunCommand({"objcopy", "--only-keep-debug", CrashDriverProgram().string(),
                dir_->File("crash-driver.debug")});
    std::smatch match;
    const std::string report = Report({}).out;
    // The crashed thread's id is read from the report's Exception line. If that line is missing,
    // crashedThread_ stays empty and TheCrashWroteADump reports the whole output.
    static const std::regex kThread(", thread ([0-9]+)\n");
    if (std::regex_search(report, match, kThread)) crashedThread_ = match[1].str();
  }
  static void TearDownTestSuite() { delete dir_; }

  static fs::path Shipped() { return dir_->path() / "crash-driver"; }
  static std::string DumpFile() { return dir_->File("driver.log.dmp"); }

  static CommandResult Report(std::vector<std::string> args) {
    // Every report is the same command, dump first, with the test's arguments after it.
    args.insert(args.begin(), {StubctlProgram().string(), "crash-report", DumpFile()});
    return RunCommand(args);
  }
  static CommandResult ReportWithBinary() {
    return Report({"--binary", CrashDriverProgram().string()});
  }
  static std::string CrashedThread(const std::string& report) {
    return Section(report, "Thread " + crashedThread_ + " (crashed):");
  }

  static test::TempDir* dir_;
  static int crashExitCode_;
  static std::string crashedThread_;
};

test::TempDir* RealCrashTest::dir_ = nullptr;
int RealCrashTest::crashExitCode_ = 0;
std::string RealCrashTest::crashedThread_;

TEST_F(RealCrashTest, TheCrashWroteADump) {
  // The message reads the exit code -1 as the driver having ended by its signal rather than by
  // exiting.
  EXPECT_EQ(crashExitCode_, -1) << "the driver did not end by its signal";
  ASSERT_TRUE(fs::is_regular_file(DumpFile()));
  ASSERT_FALSE(crashedThread_.empty()) << Report({}).out;
}

// The driver faults on its main thread, whose id is the process's.
TEST_F(RealCrashTest, TheExceptionIsTheNullWriteOnTheMainThread) {
  const CommandResult result = Report({});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The address is 0 because the fault is a write through a null pointer. The thread is the main
  // one, so its id equals the process id on the Process line.
  EXPECT_TRUE(Contains(result.out,
                       "Exception: SIGSEGV (11), code 1 (SEGV_MAPERR), address "
                       "0x0000000000000000, thread " +
                           crashedThread_ + "\n"))
      << result.out;
  EXPECT_TRUE(Contains(result.out, "Process: " + crashedThread_ + "\n")) << result.out;
}

TEST_F(RealCrashTest, WithTheBinaryTheCrashingFrameHasItsFunctionAndLine) {
  const CommandResult result = ReportWithBinary();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string thread = CrashedThread(result.out);
  EXPECT_TRUE(Contains(FrameLine(thread, 0), "crash-driver+0x")) << thread;
  EXPECT_TRUE(Contains(FrameLine(thread, 0), "  crash::WriteThroughNullPointer()+0x")) << thread;
  EXPECT_TRUE(Contains(FrameLine(thread, 0), "/src/crash/test_crash.cpp:")) << thread;
  // The caller comes from the unwind tables, not from a scan; the driver's
  // Crash() is inlined into main.
  EXPECT_TRUE(Contains(FrameLine(thread, 1), "crash_driver.cpp:")) << thread;
  // Frame 1 names both the inlined function's source and main, the function it was inlined into.
  EXPECT_TRUE(Contains(FrameLine(thread, 1), "inlined into main+0x")) << thread;
  EXPECT_FALSE(Contains(FrameLine(thread, 1), "(scan)")) << thread;
}

// _start has no debug information; the unit compiled before it must not
// lend it a line.
TEST_F(RealCrashTest, CodeWithoutDebugInformationGetsNoSourceLine) {
  const CommandResult result = ReportWithBinary();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string thread = CrashedThread(result.out);
  const std::size_t start = thread.find("  _start+0x");
  ASSERT_NE(start, std::string::npos) << thread;
  // Only the _start line itself is checked, from its start to its newline, for a " at " location.
  EXPECT_EQ(thread.substr(start, thread.find('\n', start) - start).find(" at "), std::string::npos)
      << thread;
}

TEST_F(RealCrashTest, TheDebugFileNamesFramesAsTheUnstrippedBinaryDoes) {
  const CommandResult withDebugFile = Report({"--binary", dir_->File("crash-driver.debug")});
  ASSERT_EQ(withDebugFile.exitCode, 0) << withDebugFile.err;
  EXPECT_EQ(withDebugFile.err, "");
  // The debug-only file has to give a crashed-thread section identical, character for character,
  // to the one from the full binary.
  EXPECT_EQ(CrashedThread(withDebugFile.out), CrashedThread(ReportWithBinary().out));
}

TEST_F(RealCrashTest, WithoutTheBinaryTheStrippedProgramGivesNoNames) {
  const CommandResult result = Report({});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string thread = CrashedThread(result.out);
  EXPECT_TRUE(Contains(FrameLine(thread, 0), "crash-driver+0x")) << thread;
  EXPECT_FALSE(Contains(thread, "WriteThroughNullPointer")) << thread;
  // Its unwind tables are still there: the callers are found all the same.
  EXPECT_FALSE(Contains(FrameLine(thread, 1), "(scan)")) << thread;
}

TEST_F(RealCrashTest, TheOtherThreadIsShownWhereItSleeps) {
  const CommandResult result = ReportWithBinary();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> others;
  // Visits every "\nThread " heading in turn. Section starts at the "Thread " just after each
  // newline, and every thread that is not the crashed one is collected.
  for (std::size_t at = result.out.find("\nThread "); at != std::string::npos;
       at = result.out.find("\nThread ", at + 1)) {
    const std::string thread = Section(result.out, "Thread ", at);
    if (!thread.starts_with("Thread " + crashedThread_ + " ")) others.push_back(thread);
  }
  // The driver has exactly one other thread.
  ASSERT_EQ(others.size(), 1u) << result.out;
  EXPECT_TRUE(Contains(others[0], "pthread_cond_wait")) << others[0];
  EXPECT_TRUE(Contains(others[0], "StartSleepingThreads")) << others[0];
}

TEST_F(RealCrashTest, ABinaryOfAnotherBuildIsUsedWithAWarning) {
  const CommandResult result = Report({"--binary", StubctlProgram().string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.err, "warning: the build id of " + StubctlProgram().string()))
      << result.err;
  EXPECT_TRUE(Contains(result.err, "differs from that of " + Shipped().string())) << result.err;
}

TEST_F(RealCrashTest, TheModulesCarryTheBuildIdsReadelfReads) {
  const CommandResult result = Report({});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The 9 skips the "Modules:\n" heading itself.
  std::istringstream modules(result.out.substr(result.out.find("Modules:\n") + 9));
  std::size_t checked = 0;
  bool sawProgram = false;
  for (std::string line; std::getline(modules, line);) {
    std::istringstream fields(line);
    std::string base, size, buildId, path;
    // Each module line is read as base, size, build id and path. Lines whose path is not a regular
    // file on this machine are skipped.
    fields >> base >> size >> buildId >> path;
    SCOPED_TRACE(line);
    if (!fs::is_regular_file(path)) continue;
    EXPECT_EQ(buildId, ReadelfBuildId(path));
    sawProgram = sawProgram || path == Shipped();
    ++checked;
  }
  EXPECT_TRUE(sawProgram) << result.out;
  // Two counts the program and at least its C library.
  EXPECT_GE(checked, 2u) << "the program and at least its C library";
  // Stripping must keep the build id note, so the copy and the original share one id.
  EXPECT_EQ(ReadelfBuildId(CrashDriverProgram().string()), ReadelfBuildId(Shipped().string()));
}

// A release keeps its debug files by build id in a .build-id folder beside
// the stripped program (tools/release/split-debug.sh); the reader finds them
// there with no --binary, and beside a --binary after the program moved.
TEST(ReleaseDebugFileTest, IsFoundByBuildIdBesideTheProgram) {
  test::TempDir dir;
  const fs::path release = dir.path() / "release";
  fs::create_directories(release);
  const fs::path program = release / "crash-driver";
  fs::copy_file(CrashDriverProgram(), program);
  // The script gets the program and the folder to put its debug file in.
  ASSERT_EQ(RunCommand({SplitDebugScript().string(), program.string(), release.string()}).exitCode,
            0);
  const std::string id = ReadelfBuildId(program.string());
  // The debug file path uses the id's first two hex digits as a folder and the rest as the file
  // name: an id "abcd…" gives .build-id/ab/cd….debug.
  ASSERT_TRUE(
      fs::is_regular_file(release / ".build-id" / id.substr(0, 2) / (id.substr(2) + ".debug")));
  // The script has also stripped the program.
  EXPECT_FALSE(Contains(RunCommand({"readelf", "-S", program.string()}).out, ".debug_info"));
  RunCommand({program.string(), dir.str(), "sleeping-threads", "0", "1", dir.File("driver.log")});
  const std::string dump = dir.File("driver.log.dmp");
  ASSERT_TRUE(fs::is_regular_file(dump));

  const fs::path moved = dir.path() / "kept";
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } const cases[] = {
      {"beside the program", {}},
      {"beside the binary given", {"--binary", (moved / "crash-driver").string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases run in order. The second one moves the whole release folder, so the path recorded
    // in the dump no longer exists and only the .build-id folder beside --binary can supply the
    // debug file.
    if (!c.args.empty()) fs::rename(release, moved);
    std::vector<std::string> command = {StubctlProgram().string(), "crash-report", dump};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const CommandResult result = RunCommand(command);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(Contains(result.out, "crash::WriteThroughNullPointer()+0x")) << result.out;
    EXPECT_TRUE(Contains(result.out, "/src/crash/test_crash.cpp:")) << result.out;
  }
}

}  // namespace
}  // namespace crashtest
