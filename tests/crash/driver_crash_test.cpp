// The crash handler in a small program of its own (crash-driver), for the
// cases the stub cannot easily be made to show: a fault inside the handler,
// a second fault while it works, a dump that cannot be created.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <optional>
#include <regex>

#include "crash/dump_reading.h"
#include "crash/lldb_report.h"
#include "fixtures/child_process.h"
#include "fixtures/stranger.h"
#include "fixtures/temp_dir.h"
#include "startup/stub_sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kDriver[] = STUB_STAGE_DIR "/crash-driver";

struct DriverCase {
  const char* name;
  const char* how;
  int reportSwitch;
  const char* log;  // below the case's folder; "-": none
  int signal;
  const char* dump;  // expected below the folder, a regular expression; "": none
  std::vector<const char*> lines;     // in the log, in this order
  std::vector<const char*> notLines;  // nowhere in the output
  bool relaunched;
};

// Cases print as their names in test listings.
void PrintTo(const DriverCase& c, std::ostream* out) { *out << c.name; }

const DriverCase kCases[] = {
    {"NullWriteWithoutReport", "null-write", 0, "driver.log", SIGSEGV, "driver\\.log\\.dmp",
     {" Exception handler entered.", " Create dmp file: 1, 0", " Write dmp file: 1, 0"},
     {" Start dmp process:"}, false},
    {"AbortWithReport", "abort", 1, "driver.log", SIGABRT, "driver\\.log\\.dmp",
     {" Exception handler entered.", " Write dmp file: 1, 0", " Start dmp process: 1, 0"}, {}, true},
    // The dump's name before there is a log: downloader id, file version,
    // local time to the millisecond; and no "-dmp" run without a log name.
    {"NoLogYet", "null-write", 2, "-", SIGSEGV, "4242_1\\.2\\.3\\.4_[0-9]{17}\\.dmp",
     {" Exception handler entered.", " Write dmp file: 1, 0"}, {" Start dmp process:"}, false},
    {"DumpCannotBeCreated", "null-write", 2, "missing/driver.log", SIGSEGV, "",
     {" Exception handler entered.", " Create dmp file: 0, 2"},
     {" Write dmp file:", " Start dmp process:"}, false},
    // Its own signal is blocked in the handler: the kernel ends the process.
    {"FaultInsideTheHandler", "fault-in-handler", 2, "driver.log", SIGSEGV, "",
     {" Exception handler entered."}, {" Create dmp file:", " Start dmp process:"}, false},
    // The second thread's SIGILL parks it; the first one's dump and signal.
    {"SecondFaultOnAnotherThread", "second-fault", 0, "driver.log", SIGSEGV, "driver\\.log\\.dmp",
     {" Exception handler entered.", " Write dmp file: 1, 0"}, {}, false},
    // The first handler stuck: the parked second fault ends the process,
    // with its own signal, once its wait runs out.
    {"SecondFaultWhileTheHandlerIsStuck", "second-fault-stuck-handler", 0, "driver.log", SIGILL, "",
     {" Exception handler entered."}, {" Create dmp file:"}, false},
};

// A pipe whose write end the driver inherits, and with it every program
// the driver's crash starts: the read end comes to its end once they have
// all ended, so that by then a relaunch has run or never will.
class InheritedPipe {
 public:
  InheritedPipe() {
    if (::pipe2(fds_, O_CLOEXEC) == 0) ::fcntl(fds_[1], F_SETFD, 0);
  }
  ~InheritedPipe() {
    CloseWriteEnd();
    if (fds_[0] >= 0) ::close(fds_[0]);
  }
  InheritedPipe(const InheritedPipe&) = delete;
  InheritedPipe& operator=(const InheritedPipe&) = delete;

  // Once the driver has its copy: no other program may inherit one.
  void CloseWriteEnd() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

  // True once every holder of the write end has ended.
  bool WaitForEnd(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd entry{fds_[0], POLLIN, 0};
      if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) == 0) return false;
      char byte;
      if (::read(fds_[0], &byte, 1) == 0) return true;
    }
  }

 private:
  int fds_[2] = {-1, -1};
};

class DriverCrash : public ::testing::TestWithParam<DriverCase> {
 protected:
  // The dump files in the folder.
  std::vector<fs::path> Dumps() const {
    std::vector<fs::path> dumps;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().extension() == ".dmp") dumps.push_back(entry.path());
    }
    return dumps;
  }

  test::TempDir dir_;
};

TEST_P(DriverCrash, EndsWithTheSignalAfterOneDumpAtMost) {
  const DriverCase& c = GetParam();
  const std::string log = c.log == std::string("-") ? "-" : dir_.File(c.log);
  InheritedPipe everyoneEnded;
  test::ChildProcess driver({kDriver, dir_.str(), c.how, std::to_string(c.reportSwitch), "0", log},
                            {}, dir_.File("stdout.txt"));
  everyoneEnded.CloseWriteEnd();
  ASSERT_TRUE(driver.WaitForExit(30s).has_value()) << "the crash hung";
  EXPECT_EQ(driver.terminatingSignal(), c.signal);

  // Standard output has every line; the log file too when there is one.
  const std::string out = test::ReadFile(dir_.path() / "stdout.txt");
  std::size_t at = 0;
  for (const char* line : c.lines) {
    at = out.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << " missing or out of order in\n" << out;
  }
  for (const char* line : c.notLines) EXPECT_EQ(out.find(line), std::string::npos) << out;
  EXPECT_EQ(test::CountOccurrences(out, " Exception handler entered."), 1) << out;
  if (log != "-" && fs::exists(log)) {
    EXPECT_EQ(test::ReadFile(log), out);
  }

  const std::vector<fs::path> dumps = Dumps();
  if (*c.dump == '\0') {
    EXPECT_TRUE(dumps.empty() || fs::file_size(dumps[0]) == 0);
  } else {
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(std::regex_match(dumps[0].filename().string(), std::regex(c.dump))) << dumps[0];
    const std::optional<stubctl::Minidump> dump = test::ReadDump(dumps[0]);
    ASSERT_TRUE(dump && dump->Exception());
    EXPECT_EQ(dump->Exception()->signal, static_cast<std::uint32_t>(c.signal));
    EXPECT_TRUE(test::ReportNamesSignal(test::CrashReport(dumps[0], kDriver), c.signal));
  }

  ASSERT_TRUE(everyoneEnded.WaitForEnd(30s)) << "a program the crash started still runs";
  const fs::path relaunched = dir_.path() / "relaunched.txt";
  if (c.relaunched) {
    EXPECT_EQ(test::ReadFile(relaunched), "-dmp driver.log");
  } else {
    EXPECT_FALSE(fs::exists(relaunched));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverCrash, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The thread that faulted second is in the dump with the registers of its
// own fault, beside the first.
TEST(DriverCrashSecondFault, TheDumpShowsBothFaults) {
  test::TempDir dir;
  test::ChildProcess driver({kDriver, dir.str(), "second-fault"}, {}, dir.File("stdout.txt"));
  ASSERT_TRUE(driver.WaitForExit(30s).has_value());
  const fs::path dump = dir.path() / "driver.log.dmp";
  ASSERT_TRUE(fs::exists(dump));
  const std::optional<stubctl::Minidump> read = test::ReadDump(dump);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Threads().size(), 2u);
  const std::string report = test::LldbThreadsAndBacktrace(dump, kDriver);
  EXPECT_NE(report.find("stop reason = signal SIGSEGV"), std::string::npos) << report;
  EXPECT_NE(report.find("WriteThroughNullPointer"), std::string::npos) << report;
  EXPECT_NE(report.find("TrapWhenTold"), std::string::npos) << report;

  const std::string ownReport = test::CrashReport(dump, kDriver);
  EXPECT_TRUE(test::ReportNamesSignal(ownReport, SIGSEGV)) << ownReport;
  EXPECT_NE(test::CrashedThreadTop(ownReport, 2).find("WriteThroughNullPointer"), std::string::npos)
      << ownReport;
}

// As the review found it: a stranger who shares the folder puts a file
// anyone may write under the dump's name before the crash, to read the
// victim's memory from it afterwards. No dump goes into his file.
TEST(DriverCrashStranger, ADumpFileAStrangerMadeIsNotFilled) {
  std::string why;
  const std::optional<test::UserIds> stranger = test::Stranger(why);
  if (!stranger) GTEST_SKIP() << why;
  test::TempDir dir;
  test::SharedFolder shared;
  const fs::path work = shared.path() / "brisko_setup";
  const fs::path dump = work / "victim.log.dmp";
  ASSERT_TRUE(test::RunShellAs(
      *stranger, "mkdir -m 777 '" + work.string() + "' && umask 0 && : > '" + dump.string() + "'"));
  test::ChildProcess driver(
      {kDriver, dir.str(), "null-write", "0", "0", (work / "victim.log").string()}, {},
      dir.File("stdout.txt"));
  ASSERT_TRUE(driver.WaitForExit(30s).has_value()) << "the crash hung";
  EXPECT_EQ(driver.terminatingSignal(), SIGSEGV);
  EXPECT_EQ(fs::file_size(dump), 0u) << "the dump went into the stranger's file";
  const std::string out = test::ReadFile(dir.path() / "stdout.txt");
  EXPECT_NE(out.find(" Create dmp file: 0, " + std::to_string(EEXIST)), std::string::npos) << out;
}

}  // namespace
