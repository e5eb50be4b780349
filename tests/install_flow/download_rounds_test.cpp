// The install flow up to a complete package: the twelve download rounds
// and their flow error codes, the package URL, and cancelling.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "download/error_code.h"
#include "install_flow/install_flow_fixture.h"
#include "install_flow/log_trigger.h"
#include "platform/utf8.h"
#include "ui/paint_manager.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace flowtest {
namespace {

// How a round is made to fail.
enum class Fault {
  kNotFound,        // the package URL answers 404
  kFolderInTheWay,  // a folder stands where the package file goes
  kOffline,         // the machine has no network
  kClockStopped,    // the download's statistics never move on
  kRedirectLoop,    // the package URL redirects to itself
  kTooSmall,        // the package is below 1 MiB
  kHtmlPage,        // a small web page without Range support (fast clock)
};

struct RoundCase {
  const char* name;
  Fault fault;
  int result;
  const char* code;
  EnumMsgType box;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

class DownloadRounds : public InstallFlowTest, public ::testing::WithParamInterface<RoundCase> {
 protected:
  void Arrange(Fault fault) {
    const std::string package = Installer();
    switch (fault) {
      case Fault::kNotFound:
        break;
      case Fault::kFolderInTheWay:
        ServePackage(package);
        fs::create_directories(PackageFile());
        test::WriteFile(PackageFile() / "in the way", "x");
        break;
      case Fault::kOffline:
        ServePackage(package);
        facts_.networkAlive = false;
        break;
      case Fault::kClockStopped:
        ServePackage(package);
        ticksPerMs_ = 0;
        break;
      case Fault::kRedirectLoop:
        server_.Redirect(PackagePath(), PackagePath());
        break;
      case Fault::kTooSmall:
        ServePackage(package.substr(0, 900000));
        break;
      case Fault::kHtmlPage:
        server_.Handle(
            "GET", PackagePath(), [](const httplib::Request& request, httplib::Response& response) {
              // Left to itself the library would answer ranges.
              const_cast<httplib::Request&>(request).ranges.clear();
              response.set_content("<html><body>" + std::string(4000, '.') + "</body></html>",
                                   "text/html");
            });
        // No range ever arrives: each round waits out the 60 s stall limit.
        ticksPerMs_ = 1000;
        break;
    }
  }
};

TEST_P(DownloadRounds, EveryRoundFailsWithItsCodeAndTheLastResultEndsTheAttempt) {
  const RoundCase& c = GetParam();
  Arrange(c.fault);
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntilReceived(WM_DOWNLOAD_FAILED));
  window_.WaitForAllThreadExit();

  ASSERT_EQ(window_.flowMessages().size(), 1u);
  EXPECT_EQ(window_.flowMessages()[0].wparam, static_cast<std::uintptr_t>(c.result));
  EXPECT_EQ(boxes_, std::vector<EnumMsgType>{c.box});
  EXPECT_TRUE(window_.GetPaintManager().FindControl(L"text_fail_retry")->IsVisible());
  const std::vector<std::string> ends = LogLinesStartingWith(" Tasks info, round end, current = ");
  ASSERT_EQ(ends.size(), 12u);
  for (int round = 1; round <= 12; ++round) {
    EXPECT_EQ(ends[round - 1], " Tasks info, round end, current = " + std::to_string(round) +
                                   ", total = 12, result = " + std::to_string(c.result));
  }
  EXPECT_FALSE(fs::exists(ArgsFile()));

  FlushEvents();
  // The download engine reports its task-information file on its own
  // (DL025, DL026); every other code is the flow's.
  std::map<std::string, std::size_t> codes = FlowErrorCounts();
  codes.erase("DL025");
  codes.erase("DL026");
  EXPECT_EQ(codes, (std::map<std::string, std::size_t>{{c.code, 12}}));
  EXPECT_EQ(
      EventsWith("ep.cv_action=DownErrorCode&ep.cv_label=error_" + std::to_string(c.result) + "&"),
      1u);
  const std::vector<std::string> reports = ErrorReports();
  if (c.result == kTooManyRedirects) {
    EXPECT_EQ(reports, std::vector<std::string>(12, ExpectedReport("Url_Too_Many_Redirects")));
    EXPECT_EQ(LogLinesStartingWith(" Send error report1, response is received, return ").size(),
              12u);
  } else {
    EXPECT_TRUE(reports.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DownloadRounds,
    ::testing::Values(
        RoundCase{"NoContentLength", Fault::kNotFound, kNoContentLength, "DL012", MsgUrlFail},
        RoundCase{"PackageNotOpened", Fault::kFolderInTheWay, kPackageNotOpened, "DL027",
                  MsgUrlFail},
        RoundCase{"NoNetwork", Fault::kOffline, kNoNetwork, "DL010", MsgInternetFail},
        RoundCase{"PackageShort", Fault::kClockStopped, kPackageShort, "DL030", MsgUrlFail},
        RoundCase{"TooManyRedirects", Fault::kRedirectLoop, kTooManyRedirects, "DL022", MsgUrlFail},
        RoundCase{"PackageMissing", Fault::kTooSmall, kPackageMissing, "DL031", MsgUrlFail},
        RoundCase{"NoProgress", Fault::kHtmlPage, kNoProgress, "DL011", MsgInternetTimeout}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that sends no byte of the package: from the first round on the
// progress page says that the connection was lost, counting the rounds, all
// stalled since the download began; the rounds keep their limits.
TEST_F(DownloadRounds, AServerThatSendsNoByteIsToldRoundByRound) {
  Arrange(Fault::kHtmlPage);
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntilReceived(WM_DOWNLOAD_FAILED));
  window_.WaitForAllThreadExit();
  EXPECT_EQ(window_.flowMessages()[0].wparam, static_cast<std::uintptr_t>(kNoProgress));
  const std::vector<StallShown>& stalls = window_.stallsShown();
  ASSERT_EQ(stalls.size(), 12u);
  for (std::size_t i = 0; i < stalls.size(); ++i) {
    const std::wstring round = std::to_wstring(i + 1);
    EXPECT_EQ(stalls[i].round, i + 1);
    EXPECT_NE(stalls[i].stalledSince, 0);
    EXPECT_EQ(stalls[i].stalledSince, stalls[0].stalledSince) << "round " << round;
    EXPECT_EQ(stalls[i].label,
              L"{f 4}{c #000000}Connection lost, retrying (" + round + L" of 12)...{/c}{/f}");
  }
  EXPECT_EQ(window_.Bar(), 0) << "no byte, no percent";
}

TEST_F(DownloadRounds, ElevenFailedRoundsThenSuccessInTheLast) {
  Arrange(Fault::kFolderInTheWay);
  Open();
  LogTrigger unblock(" Tasks info, round begin, current = 12, total = 12",
                     [this] { fs::remove_all(PackageFile()); });
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntilReceived(WM_DOWNLOAD_COMPLETE));

  std::vector<std::string> expected;
  for (int failed = 0; failed <= 10; ++failed) {
    expected.push_back(" The Retry Frequency is: " + std::to_string(failed));
  }
  expected.push_back("Success，The Retry Frequency is: 11");
  std::vector<std::string> retries = LogLinesStartingWith(" The Retry Frequency is: ");
  const std::vector<std::string> success =
      LogLinesStartingWith("Success，The Retry Frequency is: ");
  retries.insert(retries.end(), success.begin(), success.end());
  EXPECT_EQ(retries, expected);
  EXPECT_FALSE(Received(WM_DOWNLOAD_FAILED));
  FlushEvents();
  EXPECT_EQ(FlowErrors("DL027"), 11u);
}

// No work folder (a file holds its name): the attempt ends on the failure
// page instead of leaving the progress page standing.
TEST_F(DownloadRounds, AWorkFolderThatCannotBeMadeEndsOnTheFailurePage) {
  ServePackage(Installer());
  Open();
  fs::remove_all(WorkDirectory());
  test::WriteFile(WorkDirectory(), "not a folder");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntilReceived(WM_DOWNLOAD_FAILED));
  window_.WaitForAllThreadExit();
  EXPECT_EQ(window_.flowMessages().size(), 1u);
  EXPECT_EQ(window_.flowMessages()[0].wparam, static_cast<std::uintptr_t>(kPackageNotOpened));
  EXPECT_EQ(boxes_, std::vector<EnumMsgType>{MsgUrlFail});
  EXPECT_TRUE(window_.GetPaintManager().FindControl(L"text_fail_retry")->IsVisible());
  EXPECT_EQ(RangeRequests(), 0u);
}

// An update answer without end, though it begins with a valid element: the
// query stops at its limit instead of taking the memory and counts as
// failed, so the window keeps no answer.
TEST_F(DownloadRounds, AnEndlessUpdateAnswerIsAFailedQuery) {
  server_.ServeStream("/queryDownloader", std::int64_t{64} << 20,
                      "<Downloader><Software_version>9.9.9.9</Software_version></Downloader>");
  Open();
  EXPECT_FALSE(window_.configure()->answerXml.has_value());
  EXPECT_EQ(window_.configure()->loadState, 1);
}

// The package server names a length beyond the free space, though the
// answer's size passed the space check: the attempt ends as that check ends
// it, after one round and before a byte is written.
TEST_F(DownloadRounds, ALengthBeyondTheFreeSpaceEndsAsTooLittleSpace) {
  ServePackage(Installer(), {.claimedLength = std::int64_t{64} << 20});
  facts_.freeDiskSpace = std::int64_t{32} << 20;
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntilReceived(WM_DOWNLOAD_FAILED));
  window_.WaitForAllThreadExit();
  ASSERT_EQ(window_.flowMessages().size(), 1u);
  EXPECT_EQ(window_.flowMessages()[0].wparam, static_cast<std::uintptr_t>(kNoFreeSpace));
  EXPECT_EQ(boxes_, std::vector<EnumMsgType>{MsgNoEnoughSpace});
  EXPECT_EQ(LogLinesStartingWith(" Tasks info, round end, current = ").size(), 1u);
  EXPECT_EQ(RangeRequests(), 0u);
  EXPECT_FALSE(fs::exists(PackageFile()));
  FlushEvents();
  EXPECT_EQ(FlowErrorCounts(), (std::map<std::string, std::size_t>{{"DL008", 1}}));
  EXPECT_EQ(EventsWith("ep.cv_action=NoEnoughSpace&ep.cv_label=download_33554432&"), 1u);
}

// Closing the window while a round downloads stops the attempt there and
// then: the round's progress is saved part-way, nothing is installed or
// started.
class CancelDuringDownload : public InstallFlowTest, public ::testing::WithParamInterface<bool> {
 protected:
  // What the task file's tasks have yet to fetch.
  static std::int64_t BytesLeft(const std::string& taskFile) {
    static const std::regex kTask(
        R"(<EndPos>(\d+)</EndPos>\s*<DownloadedPos>(\d+)</DownloadedPos>)");
    std::int64_t left = 0;
    for (std::sregex_iterator task(taskFile.begin(), taskFile.end(), kTask), end; task != end;
         ++task) {
      left += std::stoll((*task)[1]) - std::stoll((*task)[2]);
    }
    return left;
  }
};

TEST_P(CancelDuringDownload, StopsTheRoundSavesItAndStartsNothing) {
  const bool byCloseButton = GetParam();
  ServePackage(std::string(9 << 20, 'p'), {.chunkDelayMs = 20});
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([&] { return window_.Bar() >= 2; }));

  if (byCloseButton) {
    // Declining the question leaves the attempt running.
    boxAnswer_ = MessageBoxWnd::kResultNo;
    window_.OnCloseRequest();
    EXPECT_EQ(boxes_, std::vector<EnumMsgType>{MsgCancel});
    EXPECT_TRUE(window_.IsWindow());
    EXPECT_FALSE(window_.cancelled());
    boxAnswer_ = MessageBoxWnd::kResultYes;
  }
  if (byCloseButton) {
    window_.OnCloseRequest();
  } else {
    window_.Close();
  }
  EXPECT_FALSE(window_.IsWindow());
  ASSERT_TRUE(PumpUntil([&] { return Logged(" Install flow cancelled while downloading"); }));
  window_.WaitForAllThreadExit();

  EXPECT_EQ(LogLinesStartingWith(" Tasks info, round begin, current = ").size(), 1u);
  EXPECT_EQ(
      LogLinesStartingWith(" Tasks info, round end, current = 1, total = 12, result = ").back(),
      " Tasks info, round end, current = 1, total = 12, result = " +
          std::to_string(kRoundCancelled));
  // Saved part-way: the round stopped, it did not run to its end first.
  const std::string taskFile = test::ReadFile(PackageFile().string() + ".xml");
  EXPECT_NE(taskFile.find("<DownloadedPos>"), std::string::npos)
      << "no progress saved to resume from";
  EXPECT_GT(BytesLeft(taskFile), 0) << taskFile;
  EXPECT_TRUE(window_.flowMessages().empty());
  EXPECT_FALSE(fs::exists(ArgsFile()));
  EXPECT_FALSE(fs::exists(LaunchedFile()));
  FlushEvents();
  EXPECT_TRUE(FlowErrorCounts().empty());
}

INSTANTIATE_TEST_SUITE_P(Closing, CancelDuringDownload, ::testing::Bool(), [](const auto& info) {
  return info.param ? "CloseButton" : "WindowClosed";
});

// No candidate URL, or one too short to be one: the attempt ends before
// any download, and the next attempt loads the configuration again.
class UnusablePackageUrl : public InstallFlowTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(UnusablePackageUrl, EndsTheAttemptWith14) {
  answer_["Download_url"] = answer_["Extra_download_url"] = GetParam();
  Open();
  ASSERT_EQ(window_.configure()->loadState, 2);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntilReceived(WM_DOWNLOAD_FAILED));
  window_.WaitForAllThreadExit();
  EXPECT_EQ(window_.flowMessages().size(), 1u);
  EXPECT_EQ(window_.flowMessages()[0].wparam, 14u);
  EXPECT_EQ(boxes_, std::vector<EnumMsgType>{MsgUrlFail});
  EXPECT_TRUE(Logged("url is empty"));
  EXPECT_EQ(window_.configure()->loadState, 1);
  EXPECT_TRUE(LogLinesStartingWith(" Tasks info, round begin").empty());
  FlushEvents();
  EXPECT_EQ(FlowErrorCounts(), (std::map<std::string, std::size_t>{{"DL023", 1}}));
}

INSTANTIATE_TEST_SUITE_P(Urls, UnusablePackageUrl,
                         ::testing::Values("", "http://cdn.brisko.example/brisko_setup.exe",
                                           "a:/b"));

// "Try again" after a missing URL: the configuration is loaded anew, and
// the second attempt's events say "Retry".
TEST_F(DownloadRounds, TryAgainAfterAMissingUrlLoadsTheConfigurationAgain) {
  ServePackage(Installer());
  const std::map<std::string, std::string> answer = answer_;
  answer_["Download_url"] = answer_["Extra_download_url"] = "";
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntilReceived(WM_DOWNLOAD_FAILED));
  window_.WaitForAllThreadExit();

  answer_ = answer;
  window_.GetPaintManager().FindControl(L"start_app")->Activate();
  ASSERT_TRUE(PumpUntil([&] { return window_.installerDone(); }));
  EXPECT_TRUE(fs::exists(ArgsFile()));
  EXPECT_EQ(window_.adviceUrl(), platform::FromUtf8(PackageUrl()));
  FlushEvents();
  EXPECT_EQ(EventsWith("ep.cv_action=8-1.ClickTryAgain&ep.cv_label=First&"), 1u);
  for (const char* step : {"3.Downloading...", "4.DownFinsh", "5.ProgramInstall"}) {
    EXPECT_EQ(EventsWith(std::string("ep.cv_action=") + step + "&ep.cv_label=Retry&"), 1u) << step;
  }
}

// The older package of Windows 7 and 8 ("_bkwin.exe"): when it is missing
// the flow falls back to the labels' URLs that are no CDN's. Linux reaches
// this only through the faked OS version.
struct OlderWindowsCase {
  const char* name;
  const char* osVersion;
  bool olderPackageServed;
  bool cdnDownloadLabel;  // label Download_url names a CDN
  bool olderPackageUsed;  // else the first label that names no CDN
};

void PrintTo(const OlderWindowsCase& c, std::ostream* os) { *os << c.name; }

class OlderWindowsPackage : public InstallFlowTest,
                            public ::testing::WithParamInterface<OlderWindowsCase> {};

TEST_P(OlderWindowsPackage, FallsBackToTheLabelsWhenItIsMissing) {
  const OlderWindowsCase& c = GetParam();
  facts_.osRelease = {"Windows", c.osVersion};
  const std::string package = Installer();
  ServePackage(package);
  const std::string olderPath = PackagePath().substr(0, PackagePath().size() - 4) + "_bkwin.exe";
  if (c.olderPackageServed) server_.ServeFile(olderPath, package);
  answer_["Download_url"] = answer_["Extra_download_url"] = server_.url(olderPath);
  labels_["Download_url"] =
      c.cdnDownloadLabel ? "http://cdn.brisko.example/brisko_setup.exe" : PackageUrl();
  labels_["Extra_download_url"] = PackageUrl();
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntilReceived(WM_DOWNLOAD_COMPLETE));

  const bool older = c.olderPackageUsed;
  const std::string used = older ? server_.url(olderPath) : PackageUrl();
  EXPECT_EQ(window_.adviceUrl(), platform::FromUtf8(used));
  EXPECT_EQ(RangeRequests() > 0, !older);
  const std::vector<std::string> probes =
      LogLinesStartingWith(" Curl check win78 link, http code is ");
  if (std::string(c.osVersion) == "12") {
    EXPECT_TRUE(probes.empty());
  } else {
    EXPECT_EQ(probes, std::vector<std::string>{
                          std::string(" Curl check win78 link, http code is ") +
                          (c.olderPackageServed ? "200" : "404") + ", curl code is 0"});
  }
  EXPECT_EQ(
      LogLinesStartingWith(" UrlUsed change to: "),
      older ? std::vector<std::string>{} : std::vector<std::string>{" UrlUsed change to: " + used});
}

INSTANTIATE_TEST_SUITE_P(
    Systems, OlderWindowsPackage,
    ::testing::Values(OlderWindowsCase{"Windows7PackageMissing", "6.1", false, false, false},
                      OlderWindowsCase{"Windows7PackageMissingAndCdnLabel", "6.1", false, true,
                                       false},
                      OlderWindowsCase{"Windows7PackageFound", "6.1", true, false, true},
                      OlderWindowsCase{"NewerSystem", "12", true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowtest
