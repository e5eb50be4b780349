// The install flow after the download: the installer's run, its time
// limit, the wait for the progress display, and packages that are not
// installers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>

#include "Common/window_timers.h"
#include "fixtures/process_state.h"
#include "fixtures/wait_until.h"
#include "hash/md5.h"
#include "install_flow/install_flow_fixture.h"
#include "platform/registry_store.h"
#include "platform/utf8.h"
#include "ui/message_loop.h"
#include "ui/paint_manager.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace flowtest {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::string ExecutableName() {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  return self.substr(self.rfind('/') + 1);
}

class InstallerRun : public InstallFlowTest {
 protected:
  // The installer keeps running until the test lets it go, at most 20 s.
  std::string WaitForRelease() const {
    return "i=0; while [ ! -e '" + ReleaseFile().string() +
           "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done";
  }
  fs::path ReleaseFile() const { return tmp_.path() / "release-installer"; }
  // Each installer run adds its process id here.
  fs::path RunsFile() const { return tmp_.path() / "installer-runs.txt"; }
  std::string NoteRun() const { return "echo $$ >> '" + RunsFile().string() + "'\n"; }
};

TEST_F(InstallerRun, SuccessRunsTheInstallerWaitsForTheFullBarAndStartsTheProduct) {
  labels_["product_url_english"] = "https://brisko.example/welcome";
  const std::string package = Installer();
  ServePackage(package);
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([&] { return window_.installerDone() && fs::exists(ArgsFile()); }));
  EXPECT_EQ(window_.md5PhaseDone(), 1);

  // The exact command line, split as the Windows rules split it.
  const std::vector<std::string> args = Lines(test::ReadFile(ArgsFile()));
  ASSERT_EQ(args.size(), 9u) << test::ReadFile(ArgsFile());
  EXPECT_EQ(args[0], PackageFile().string());
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.begin() + 4),
            (std::vector<std::string>{"/VERYSILENT", "/SP-", "/NORESTART"}));
  EXPECT_EQ(args[4], "/DIR=" + InstallDirectory().string() + "/");
  EXPECT_EQ(args[5], "/LANG=en");
  EXPECT_TRUE(
      std::regex_match(args[6],
                       std::regex("/LOG=" + PrivateTmp() + R"(/Brisko_Setup_\d{14}\.log)")))
      << args[6];
  EXPECT_EQ(args[7], "/sptrack");
  // The click-id flag is set and the program's name holds a "_".
  EXPECT_EQ(args[8], ExecutableName());

  // The installer has ended, but the bar is short of its end: no finish yet.
  ASSERT_TRUE(PumpUntil([&] { return Received(WM_INSTALL_STARTED); }));
  const auto settle = std::chrono::steady_clock::now() + 300ms;
  PumpUntil([&] { return std::chrono::steady_clock::now() > settle; });
  EXPECT_FALSE(Received(WM_INSTALL_FINISHED));
  EXPECT_LT(window_.Bar(), 99);
  // The window's timers carry the bar to its end, and only then the flow
  // reports the finish.
  window_.OnTimer(0, TIMER_INSTALLPROGRESS_ID, 0);
  for (int tick = 0; tick < 20 && !Received(WM_INSTALL_FINISHED); ++tick) {
    window_.OnTimer(0, TIMER_ATLASTPROGRESS_ID, 0);
    PumpUntil([] { return false; }, 50ms);
  }
  ASSERT_TRUE(PumpUntilReceived(WM_INSTALL_FINISHED));
  EXPECT_EQ(MessageNumbers(),
            (std::vector<unsigned>{WM_DOWNLOAD_COMPLETE, WM_INSTALL_STARTED, WM_INSTALL_FINISHED}));
  EXPECT_EQ(window_.flowMessages().back().bar, 99);

  // The start flag starts the installed product, and the window closes.
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(LaunchedFile()) && !window_.IsWindow(); }));
  window_.WaitForAllThreadExit();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(desktopOpened_, std::vector<std::wstring>{L"https://brisko.example/welcome"});
  EXPECT_EQ(test::ReadFile(PackageFile().string() + ".db"),
            std::string(kVersion) + "###" + hash::Md5Hex(package));
  EXPECT_EQ(platform::RegistryStore::ReadString(
                platform::RegistryHive::LocalMachine,
                L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{Brisko}_is1",
                L"Inno Setup: Language"),
            L"en");
  EXPECT_EQ(LogLinesStartingWith(" install Finished, nWaitSeconds: ").size(), 1u);

  FlushEvents();
  EXPECT_EQ(EventsWith("ep.cv_action=FlowError&"), 0u);
  for (const char* step :
       {"3.Downloading...", "4.DownFinsh", "5.ProgramInstall", "6.ProgramFinsh"}) {
    EXPECT_EQ(EventsWith(std::string("ep.cv_action=") + step + "&ep.cv_label=First&"), 1u) << step;
  }
  EXPECT_EQ(EventsWith("ep.cv_action=ProductVersion&ep.cv_label=1.0.0.0&"), 1u);
}

// The product's name from the update server goes into the installer log's
// name: a quote in it must not end the word and add switches of its own.
TEST_F(InstallerRun, TheSoftwareNameCannotAddSwitchesToTheInstaller) {
  const fs::path elsewhere = tmp_.path() / "elsewhere";
  answer_["Software_name"] = "Brisko&quot; /DIR=&quot;" + elsewhere.string();
  ServePackage(Installer());
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([&] { return window_.installerDone() && fs::exists(ArgsFile()); }));
  const std::vector<std::string> args = Lines(test::ReadFile(ArgsFile()));
  ASSERT_EQ(args.size(), 9u) << test::ReadFile(ArgsFile());
  EXPECT_EQ(args[4], "/DIR=" + InstallDirectory().string() + "/");
  EXPECT_TRUE(args[6].starts_with("/LOG=" + PrivateTmp() + "/Brisko")) << args[6];
  EXPECT_EQ(args[6].find_first_of("\"/", PrivateTmp().size() + 6), std::string::npos) << args[6];
  EXPECT_EQ(args[7], "/sptrack");
  EXPECT_TRUE(fs::exists(InstallDirectory() / kProcessName));
}

// Closing the window while the bar still climbs after the installer: the
// product is installed but not started, and the flow ends at once.
TEST_F(InstallerRun, ClosingBeforeTheBarsEndStartsNoProduct) {
  ServePackage(Installer());
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([&] { return window_.installerDone() && Received(WM_INSTALL_STARTED); }));
  window_.Close();
  // The bar never reaches its end now: a flow that waited for it would not end.
  ASSERT_TRUE(PumpUntil([&] {
    return Logged(" Install flow cancelled after the installer; the product is not started");
  }));
  window_.WaitForAllThreadExit();
  EXPECT_FALSE(Received(WM_INSTALL_FINISHED));
  EXPECT_TRUE(fs::exists(InstallDirectory() / kProcessName));
  EXPECT_FALSE(fs::exists(LaunchedFile()));
}

// Cancelling while the installer runs ends the flow at once; the installer
// is not cut off mid-way but finishes on its own, and nothing is started.
TEST_F(InstallerRun, CancellingWhileTheInstallerRunsEndsTheFlowAndLetsTheInstallerFinish) {
  const fs::path finished = tmp_.path() / "installer-finished";
  ServePackage(
      Installer(NoteRun() + WaitForRelease() + "\necho done > '" + finished.string() + "'"));
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil(
      [&] { return Received(WM_INSTALL_STARTED) && test::PidsInFile(RunsFile()).size() == 1; }));
  const int installer = test::PidsInFile(RunsFile())[0];

  // The user closes the window and confirms; the installer, held until the
  // test lets it go, outlives the flow.
  window_.OnCloseRequest();
  window_.WaitForAllThreadExit();
  EXPECT_TRUE(test::ProcessRuns(installer)) << "the flow waited for the installer";
  EXPECT_EQ(boxes_, std::vector<EnumMsgType>{MsgCancel});
  EXPECT_TRUE(Logged(" Install flow cancelled while the installer runs; it finishes on its own"));
  EXPECT_FALSE(Received(WM_INSTALL_TIMEOUT));
  EXPECT_FALSE(Received(WM_INSTALL_FINISHED));

  test::WriteFile(ReleaseFile(), "");
  EXPECT_TRUE(test::WaitUntil([&] { return fs::exists(finished); }, 20s));
  // Reaped, not left a zombie.
  EXPECT_TRUE(
      test::WaitUntil([&] { return !fs::exists("/proc/" + std::to_string(installer)); }, 20s));
  EXPECT_FALSE(fs::exists(LaunchedFile()));
}

// A timed-out installer is ended, with what it started, before the failure
// shows; "Try again" then runs one installer, never two at once.
TEST_F(InstallerRun, ATimedOutInstallerIsEndedBeforeTheFailureAndTryAgainRunsOne) {
  labels_["InstallTimeout"] = "1";
  const fs::path children = tmp_.path() / "installer-children.txt";
  const fs::path overlaps = tmp_.path() / "installer-overlaps.txt";
  ServePackage(Installer("for p in $(cat '" + RunsFile().string() +
                         "' 2>/dev/null); do kill -0 $p 2>/dev/null && echo $p >> '" +
                         overlaps.string() + "'; done\n" + NoteRun() + "sleep 60 & echo $! >> '" +
                         children.string() + "'\n" + WaitForRelease()));
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntilReceived(WM_INSTALL_TIMEOUT));
  ASSERT_EQ(test::PidsInFile(RunsFile()).size(), 1u);
  EXPECT_FALSE(test::ProcessRuns(test::PidsInFile(RunsFile())[0]))
      << "the installer outlived its time limit";
  ASSERT_EQ(test::PidsInFile(children).size(), 1u);
  // Killed with the installer's group; being scheduled out may take a moment.
  EXPECT_TRUE(
      test::WaitUntil([&] { return !test::ProcessRuns(test::PidsInFile(children)[0]); }, 5s));
  EXPECT_TRUE(Logged(" Cmd nWaitSeconds timed out: 1"));

  window_.GetPaintManager().FindControl(L"start_app")->Activate();  // "Try again"
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<unsigned> numbers = MessageNumbers();
    return std::count(numbers.begin(), numbers.end(), WM_INSTALL_TIMEOUT) == 2;
  }));
  EXPECT_EQ(test::PidsInFile(RunsFile()).size(), 2u);
  EXPECT_FALSE(fs::exists(overlaps)) << test::ReadFile(overlaps);
  EXPECT_EQ(boxes_, (std::vector<EnumMsgType>{MsgInstallRunTimeOut, MsgInstallRunTimeOut}));
}

// The flow's waits start as it starts the installer: counted from the
// installer's own start (the kernel's, in /proc), not from whenever its
// shell gets going on a busy machine, the end falls in the third wait.
constexpr char kEndsAfterTwoAndAHalfSeconds[] =
    "started=$(cut -d' ' -f22 /proc/$$/stat)\n"
    "while [ $(($(cut -d' ' -f1 /proc/uptime | tr -d .) - started)) -lt 250 ]; do sleep 0.02; done";

// InstallTimeout 1: the flow gives up after the third one-second wait
// without the installer's end, and not before.
struct TimeLimitCase {
  const char* name;
  const char* installerWork;  // shell commands of the installer
  bool timesOut;
};

void PrintTo(const TimeLimitCase& c, std::ostream* os) { *os << c.name; }

class InstallerTimeLimit : public InstallerRun,
                           public ::testing::WithParamInterface<TimeLimitCase> {};

TEST_P(InstallerTimeLimit, EndsTheAttemptOnlyAfterTheLimitPlusTwoWaits) {
  labels_["InstallTimeout"] = "1";
  const std::string work = GetParam().installerWork ? GetParam().installerWork : WaitForRelease();
  ServePackage(Installer(work));
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(ArgsFile()); }));
  const auto started = std::chrono::steady_clock::now();
  const unsigned last = GetParam().timesOut ? WM_INSTALL_TIMEOUT : WM_INSTALL_STARTED;
  ASSERT_TRUE(PumpUntil([&] { return Received(last) && window_.installerDone(); }));
  const auto waited = std::chrono::steady_clock::now() - started;
  test::WriteFile(ReleaseFile(), "");
  EXPECT_GE(waited, 2s);

  if (GetParam().timesOut) {
    EXPECT_GE(waited, 2800ms);
    EXPECT_TRUE(Logged(" Cmd nWaitSeconds timed out: 1"));
    EXPECT_EQ(boxes_, std::vector<EnumMsgType>{MsgInstallRunTimeOut});
    // The box's answer makes the window delete the package.
    EXPECT_TRUE(PumpUntil([&] { return !fs::exists(PackageFile()); }));
    EXPECT_EQ(MessageNumbers(), (std::vector<unsigned>{WM_DOWNLOAD_COMPLETE, WM_INSTALL_STARTED,
                                                       WM_INSTALL_TIMEOUT, WM_DELETE_PACKAGE}));
  } else {
    EXPECT_TRUE(Logged(" install Finished, nWaitSeconds: 2"));
    EXPECT_FALSE(Received(WM_INSTALL_TIMEOUT));
    EXPECT_TRUE(boxes_.empty());
  }
  FlushEvents();
  EXPECT_EQ(FlowErrors("DL016"), GetParam().timesOut ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Installers, InstallerTimeLimit,
    ::testing::Values(TimeLimitCase{"StillRunningAfterThreeWaits", nullptr, true},
                      TimeLimitCase{"EndingDuringTheThirdWait", kEndsAfterTwoAndAHalfSeconds,
                                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// An installer the system cannot start ends the attempt at once, however
// long the time limit (the shipped 600 s).
TEST_F(InstallerRun, AnInstallerThatCannotStartIsATimeOutAtOnce) {
  std::string script = InstallerScript();
  script.replace(0, script.find('\n'), "#!/nonexistent/flowtest-shell");
  ServePackage(SignedInstaller(script));
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntilReceived(WM_INSTALL_STARTED));
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntilReceived(WM_INSTALL_TIMEOUT));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_TRUE(window_.installerDone());
  EXPECT_FALSE(fs::exists(ArgsFile()));
  EXPECT_EQ(boxes_, std::vector<EnumMsgType>{MsgInstallRunTimeOut});
  EXPECT_EQ(LogLinesStartingWith(" CreateProcess failed (").size(), 1u);
  EXPECT_TRUE(Logged(" Cmd nWaitSeconds timed out: 600"));
  FlushEvents();
  EXPECT_EQ(FlowErrors("DL016"), 1u);
}

// A package that is no installer (the label's URL does not end in ".exe")
// is only downloaded, to the desktop.
TEST_F(InstallerRun, APackageThatIsNoInstallerIsDownloadedAndLeftAlone) {
  labels_["Extra_download_url"] = "http://127.0.0.1:18080/downloads/brisko_setup.zip";
  const std::string package = Installer();
  ServePackage(package);
  Open();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntilReceived(WM_PACKAGE_READY));
  window_.WaitForAllThreadExit();
  ui::PumpPendingMessages();
  EXPECT_EQ(MessageNumbers(), std::vector<unsigned>{WM_PACKAGE_READY});
  EXPECT_EQ(window_.Bar(), 100);
  EXPECT_TRUE(boxes_.empty());
  const fs::path downloaded = tmp_.path() / "Desktop" / "brisko_setup" / "brisko_setup_1.0.0.0.apk";
  EXPECT_EQ(fs::path(platform::ToUtf8(window_.downloadDirectory())), downloaded.parent_path());
  EXPECT_TRUE(test::ReadFile(downloaded) == package);
  EXPECT_FALSE(fs::exists(ArgsFile()));
  EXPECT_FALSE(fs::exists(downloaded.string() + ".db"))
      << "a package that is not installed is not checked";
  EXPECT_TRUE(Logged("APP DownloaderSucceed"));
}

}  // namespace
}  // namespace flowtest
