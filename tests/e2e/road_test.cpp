// The real stub clicked through like a person, against nginx and
// stub-server: the road to a running product, a package that fails its
// verification, a server that dies mid-download, and a cancelled download.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "e2e/stub_road.h"
#include "fixtures/private_temp_dir.h"
#include "fixtures/run_command.h"
#include "fixtures/stranger.h"
#include "fixtures/taskbar_facts.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wait_until.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Places in the skin's windows, from their layouts.
constexpr int kInstallX = 325, kInstallY = 278;  // install_btn; start_app ("Try again") too
constexpr int kCloseX = 624, kCloseY = 24;       // closebtn, on every page but the progress page
constexpr int kPageCloseX = 578, kPageCloseY = 322;  // install_closebtn, on the progress page
constexpr int kLeftX = 162, kButtonY = 154;       // the left one of a box's two buttons
constexpr int kOnlyX = 250;                        // a box's only button
constexpr int kBoxCloseX = 480, kBoxCloseY = 18;  // a box's closebtn

// Generous: the machine's two cores are shared with other builds.
constexpr auto kWindowLimit = 60s;
constexpr auto kDownloadLimit = 180s;
constexpr auto kRoadLimit = 300s;
// A round without a byte ends at the 60-second stall limit.
constexpr auto kStalledRoundLimit = 180s;

// Bytes asked for by the "Request Range" lines of `log` before `end`.
std::int64_t RequestedBytes(const std::string& log, const std::string& end) {
  static const std::regex kRange(" Request Range: \\(\\d+, \\d+\\) (\\d+)-(\\d+)");
  const std::string text = log.substr(0, log.find(end));
  std::int64_t bytes = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), kRange), last; it != last; ++it) {
    bytes += std::stoll((*it)[2]) - std::stoll((*it)[1]) + 1;
  }
  return bytes;
}

// A log or a folder is looked at this often.
constexpr auto kPace = 50ms;

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TEST_DISPLAY(!road_.sandbox().display().empty());
    ASSERT_NE(road_.nginx().port(), 0) << "nginx did not start";
  }

  // Starts the stub and, once its window shows, presses Install with the
  // licence unticked and "Agree and Install" in the box that asks.
  void StartAndInstall() {
    const fs::path earlier = log_;
    stub_ = road_.StartStub();
    log_ = road_.sandbox().WaitForLogLine(test::kWindowReady, kWindowLimit, earlier);
    ASSERT_FALSE(log_.empty()) << "the stub wrote no log";
    window_ = road_.user().AwaitWindow("Brisko Setup", kWindowLimit);
    ASSERT_FALSE(window_.empty()) << "the stub's window did not show";
    ASSERT_TRUE(road_.AwaitNoProductName(kWindowLimit)) << "a Brisko is running";
    ASSERT_TRUE(road_.user().ClickAt(window_, kInstallX, kInstallY));
    ClickInBox(kLeftX, kButtonY);
  }

  // Clicks at (x, y) of the message box once it shows.
  void ClickInBox(int x, int y) {
    const std::string box = road_.user().AwaitWindow("Brisko Setup", kWindowLimit, window_);
    ASSERT_FALSE(box.empty()) << "no message box showed";
    ASSERT_TRUE(road_.user().ClickAt(box, x, y));
  }

  // Waits until the stub's log holds `line` `times` times.
  bool AwaitInLog(const std::string& line, std::chrono::seconds limit, int times = 1) const {
    return test::WaitUntil([&] { return test::CountOccurrences(Log(), line) >= times; }, limit,
                           kPace);
  }

  std::string Log() const { return test::ReadFile(log_); }

  void Shoot(const std::string& window, const std::string& moment) {
    const std::string name =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + moment;
    EXPECT_FALSE(road_.user().Shoot(window, name).empty()) << "no screenshot of " << moment;
  }

  // The end of a successful road: the launch window in the main window's
  // place, the product running, the stub ending by itself. The launch
  // window and the product's own carry the same title: told apart by owner.
  void ExpectProductStarted() {
    const std::string launch = road_.user().AwaitWindowOf(stub_->pid(), "^Brisko$", kRoadLimit);
    EXPECT_FALSE(launch.empty()) << "the launch window did not show";
    if (!launch.empty()) {
      Shoot(launch, "launch-window");
      EXPECT_TRUE(road_.user().AwaitWindow("Brisko Setup", 1s).empty()) << "the main window stayed";
    }
    const pid_t product = road_.AwaitProduct(kRoadLimit);
    EXPECT_NE(product, 0) << "the product did not run";
    if (product != 0) {  // it closes by itself after a few seconds
      const std::string window = road_.user().AwaitWindowOf(product, "^Brisko$", 20s);
      EXPECT_FALSE(window.empty()) << "the product showed no window";
      if (!window.empty()) Shoot(window, "product");
    }
    EXPECT_EQ(stub_->WaitForExit(test::kShutdownLimit), 0);
    if (product != 0) {
      EXPECT_TRUE(road_.EndProduct(product));
    }
    EXPECT_EQ(Log().find("CreateProcess failed"), std::string::npos);
  }

  std::size_t RangeRequests() {
    std::size_t count = 0;
    for (const test::ServedRequest& request : road_.nginx().AccessLog()) {
      if (request.range != "-") ++count;
    }
    return count;
  }

  test::StubRoad road_;
  std::unique_ptr<test::ChildProcess> stub_;
  fs::path log_;
  std::string window_;
};

TEST_F(Road, InstallsTheVerifiedPackageAndStartsTheProduct) {
  road_.Serve("demo-setup.exe");
  road_.Offer("demo-setup.exe");
  ASSERT_NO_FATAL_FAILURE(StartAndInstall());
  // In the task bar: the skin's icon, under the stub's own name, which its
  // launcher's progress uses too.
  const test::TaskbarFacts facts =
      test::TaskbarFactsOf(road_.sandbox().display(), std::stoul(window_));
  EXPECT_EQ(facts.instance, "brisko-setup");
  EXPECT_EQ(facts.klass, "brisko-setup");
  ASSERT_GE(facts.icon.size(), 2u);
  EXPECT_EQ(facts.icon[0], 128u);
  EXPECT_EQ(facts.icon[1], 128u);
  // The installer is quick; the bar then creeps to its end before the finish.
  ASSERT_TRUE(AwaitInLog(" install Finished, progress: ", kDownloadLimit)) << Log();
  Shoot(window_, "installed");
  ExpectProductStarted();

  const std::string log = Log();
  EXPECT_NE(log.find(" after md5 "), std::string::npos);
  EXPECT_NE(log.find(" VerifyEmbeddedSignature result is 0"), std::string::npos);
  EXPECT_NE(log.find(" [Start Install CmdLine]: "), std::string::npos);
  EXPECT_NE(log.find(" Install Totally Take "), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(road_.productFolder() / "bin" / "brisko"));
  // In the desktop user's application menu.
  const fs::path entry = road_.sandbox().home() / ".local/share/applications/brisko.desktop";
  const test::CommandResult valid = test::RunCommand({"desktop-file-validate", entry.string()});
  EXPECT_EQ(valid.exitCode, 0) << valid.out;
  const std::string exec = "\nExec=\"" + (road_.productFolder() / "bin/brisko").string() + "\"\n";
  EXPECT_NE(test::ReadFile(entry).find(exec), std::string::npos)
      << test::ReadFile(entry);
}

// As the security review found it: a stranger who shares the temporary
// folder took the name of the user's own folder and made the package's work
// folder first. The stub installs all the same, from a folder of its own.
TEST_F(Road, AStrangersFoldersInTheTemporaryFolderDoNotStopTheInstall) {
  std::string why;
  const std::optional<test::UserIds> stranger = test::Stranger(why);
  if (!stranger) GTEST_SKIP() << why;
  const fs::path tmp = road_.sandbox().tmp();
  fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
  struct stat home {};
  ASSERT_EQ(::stat(road_.sandbox().home().c_str(), &home), 0);
  const fs::path taken = test::PrivateTempDirIn(tmp, home.st_uid);
  ASSERT_TRUE(test::RunShellAs(*stranger, "cd '" + tmp.string() + "' && mkdir -m 777 '" +
                                              taken.string() + "' brisko_setup"));
  road_.Serve("demo-setup.exe");
  road_.Offer("demo-setup.exe");
  ASSERT_NO_FATAL_FAILURE(StartAndInstall());
  ASSERT_TRUE(AwaitInLog(" install Finished, progress: ", kDownloadLimit)) << Log();
  ExpectProductStarted();

  EXPECT_TRUE(log_.string().starts_with(taken.string() + ".1/")) << log_;
  EXPECT_NE(Log().find(" Temporary folder " + taken.string() + ".1/ used, as " + taken.string() +
                       " belongs to user " + std::to_string(stranger->uid)),
            std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(road_.productFolder() / "bin" / "brisko"));
  EXPECT_TRUE(fs::is_empty(taken));
  EXPECT_TRUE(fs::is_empty(tmp / "brisko_setup"));
}

// The MD5 box deletes the package whichever way it is closed, so that
// "Try again" fetches it anew.
TEST_F(Road, FailedVerificationDeletesThePackageAndTryAgainFetchesItAnew) {
  const fs::path broken = road_.Serve("broken-setup.exe");
  {  // a byte of the payload, well inside the signed data
    std::fstream file(broken, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(road_.packageSize() / 2);
    const char byte = static_cast<char>(file.get() ^ 0x5A);
    file.seekp(road_.packageSize() / 2);
    file.put(byte);
  }
  road_.Offer("broken-setup.exe");
  ASSERT_NO_FATAL_FAILURE(StartAndInstall());
  const auto packageGone = [this] {
    return !fs::exists(road_.package()) && !fs::exists(road_.taskInfo());
  };

  ASSERT_TRUE(AwaitInLog(" ShowMsgBox: 7", kDownloadLimit)) << Log();
  EXPECT_NE(Log().find(" VerifyEmbeddedSignature result is "), std::string::npos);
  const std::string box = road_.user().AwaitWindow("Brisko Setup", kWindowLimit, window_);
  ASSERT_FALSE(box.empty());
  Shoot(box, "md5-box");
  ASSERT_TRUE(road_.user().ClickAt(box, kBoxCloseX, kBoxCloseY));
  EXPECT_TRUE(test::WaitUntil(packageGone, 30s, kPace)) << "its close button kept the package";
  std::this_thread::sleep_for(1s);  // the failure page paints
  Shoot(window_, "failure-page");

  const std::size_t rangesBefore = RangeRequests();
  ASSERT_TRUE(road_.user().ClickAt(window_, kInstallX, kInstallY));  // "Try again"
  ASSERT_TRUE(AwaitInLog(" User click try again button to retry", kWindowLimit)) << Log();
  ASSERT_TRUE(AwaitInLog(" ShowMsgBox: 7", kDownloadLimit, 2)) << Log();
  EXPECT_GT(RangeRequests(), rangesBefore) << "the second attempt fetched nothing";
  ClickInBox(kOnlyX, kButtonY);  // "Confirm"
  EXPECT_TRUE(test::WaitUntil(packageGone, 30s, kPace)) << "\"Confirm\" kept the package";

  // After the failure closing needs no confirmation.
  ASSERT_TRUE(road_.user().ClickAt(window_, kCloseX, kCloseY));
  EXPECT_EQ(stub_->WaitForExit(test::kShutdownLimit), 0);
  EXPECT_EQ(Log().find(" [Start Install CmdLine]: "), std::string::npos);
}

// A round stalls on refused connections and ends; the next, against the
// server back on its feet, resumes from the task-information file. (Twelve
// stalled rounds ending on the failure page are the flow tests' to show, on
// a fast clock.)
TEST_F(Road, TheRoundAfterTheServerDiedResumesTheDownload) {
  road_.Serve("demo-setup.exe");
  road_.Offer("paced/demo-setup.exe");
  ASSERT_NO_FATAL_FAILURE(StartAndInstall());
  ASSERT_TRUE(AwaitInLog(" Tasks info, download success(0)", kDownloadLimit)) << Log();
  road_.nginx().Stop();

  ASSERT_TRUE(AwaitInLog(" Tasks info, round end, current = 1,", kStalledRoundLimit)) << Log();
  EXPECT_TRUE(fs::exists(road_.taskInfo())) << "the stalled round dropped the task file";
  const std::size_t servedBefore = road_.nginx().AccessLog().size();
  ASSERT_TRUE(road_.nginx().Start()) << "nginx did not start again";
  ExpectProductStarted();

  const std::string after = Log().substr(Log().find(" Tasks info, round end, current = 1,"));
  EXPECT_NE(after.find(" Load tasks from file success!"), std::string::npos) << after;
  EXPECT_NE(after.find(" VerifyEmbeddedSignature result is 0"), std::string::npos) << after;
  const std::vector<test::ServedRequest> served = road_.nginx().AccessLog();
  std::int64_t bytesAfterRestart = 0;
  for (std::size_t i = servedBefore; i < served.size(); ++i) {
    bytesAfterRestart += served[i].bytesSent;
  }
  EXPECT_GT(bytesAfterRestart, 0);
  EXPECT_LT(bytesAfterRestart, road_.packageSize())
      << "the next round fetched the whole package again";
}

// The package server dies mid-download: within seconds the progress page
// says that the connection was lost and which round retries, and its own
// Close asks as the desktop's close does and ends the stub at once.
TEST_F(Road, DeadServerIsToldAndThePagesCloseEndsTheStub) {
  road_.Serve("demo-setup.exe");
  road_.Offer("paced/demo-setup.exe");
  ASSERT_NO_FATAL_FAILURE(StartAndInstall());
  ASSERT_TRUE(AwaitInLog(" Tasks info, download success(0)", kDownloadLimit)) << Log();
  road_.nginx().Stop();
  const auto stopped = std::chrono::steady_clock::now();
  ASSERT_TRUE(AwaitInLog(", retrying, round ", 10s)) << "the page did not say so in 10 s\n" << Log();
  EXPECT_NE(Log().find(", retrying, round 1 of 12"), std::string::npos) << Log();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 10s);
  std::this_thread::sleep_for(1s);  // the label paints
  Shoot(window_, "connection-lost");

  ASSERT_TRUE(road_.user().ClickAt(window_, kPageCloseX, kPageCloseY));
  const std::string box = road_.user().AwaitWindow("Brisko Setup", kWindowLimit, window_);
  ASSERT_FALSE(box.empty()) << "the page's Close did not ask";
  EXPECT_TRUE(AwaitInLog(" ShowMsgBox: 2", kWindowLimit)) << "not the cancel question\n" << Log();
  ASSERT_TRUE(road_.user().ClickAt(box, kLeftX, kButtonY));  // "Yes"
  const auto yes = std::chrono::steady_clock::now();
  EXPECT_EQ(stub_->WaitForExit(test::kShutdownLimit), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - yes, 5s) << "the stub ran on after \"Yes\"";
  EXPECT_NE(Log().find(" Install flow cancelled while downloading"), std::string::npos) << Log();
  EXPECT_TRUE(fs::exists(road_.taskInfo())) << "cancelling dropped the task-information file";
}

// Cancelling cancels: the stub ends within seconds, keeps what it has
// fetched, installs nothing; its next start resumes. Here the user closes
// the window from the desktop (Alt+F4).
TEST_F(Road, CancelEndsTheStubAndTheNextStartResumes) {
  road_.Serve("demo-setup.exe");
  road_.Offer("paced/demo-setup.exe");
  ASSERT_NO_FATAL_FAILURE(StartAndInstall());
  ASSERT_TRUE(AwaitInLog(" Tasks info, download success(0)", kDownloadLimit)) << Log();

  ASSERT_TRUE(road_.user().CloseFromDesktop(window_));
  const std::string box = road_.user().AwaitWindow("Brisko Setup", kWindowLimit, window_);
  ASSERT_FALSE(box.empty()) << "closing did not ask";
  Shoot(box, "cancel-box");
  ASSERT_TRUE(road_.user().ClickAt(box, kLeftX, kButtonY));  // "Yes"
  const auto yes = std::chrono::steady_clock::now();
  EXPECT_EQ(stub_->WaitForExit(test::kShutdownLimit), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - yes, 5s) << "the stub ran on after \"Yes\"";
  EXPECT_TRUE(fs::exists(road_.taskInfo())) << "cancelling dropped the task-information file";
  EXPECT_EQ(Log().find(" [Start Install CmdLine]: "), std::string::npos) << Log();
  // The checks before the download made the installation folder; it stays empty.
  EXPECT_TRUE(!fs::exists(road_.productFolder()) || fs::is_empty(road_.productFolder()))
      << "something was installed";

  ASSERT_NO_FATAL_FAILURE(StartAndInstall());
  ASSERT_TRUE(AwaitInLog(" Tasks info, round end, current = 1,", kDownloadLimit)) << Log();
  EXPECT_NE(Log().find(" Load tasks from file success!"), std::string::npos) << Log();
  const std::int64_t asked = RequestedBytes(Log(), " Tasks info, round end, current = 1,");
  EXPECT_GT(asked, 0);
  EXPECT_LT(asked, road_.packageSize()) << "the second start fetched the whole package again";
  ExpectProductStarted();
}

}  // namespace
