#pragma once
// Installation attempts of the main window from BeginInstallTask (what the
// install button starts) to their end, without a display: the shipped skin (labels changeable), one
// FaultHttpServer as every service of the stub, whose update-server answer
// names a package on that server, a signed shell script as the package's
// installer, fake system facts with a running clock, and message boxes
// answered as the test says.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Common/message_box_wnd.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/log_capture.h"
#include "fixtures/scoped_env.h"
#include "fixtures/private_temp_dir.h"
#include "fixtures/temp_dir.h"
#include "install_flow/flow_window.h"
#include "install_flow/signed_installer.h"
#include "install_flow/ticking_clock.h"
#include "platform/fake_system_facts.h"

namespace flowtest {

// The product's executable: a name no real process has, so that the
// product never counts as running.
inline constexpr char kProcessName[] = "brisko_flowtest_product";
inline constexpr char kVersion[] = "1.0.0.0";
// The package's file name in the work directory (label Extra_download_url
// ".../brisko_setup.exe" and the version).
inline constexpr char kPackageFileName[] = "brisko_setup_1.0.0.0.exe";

class InstallFlowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // --- the package, before Open() ---
  // The package's path on the server, its own for each test: the event log
  // keeps the lengths of URLs it probed for the whole process.
  const std::string& PackagePath() const { return packagePath_; }
  std::string PackageUrl() const { return server_.url(packagePath_); }
  // Serves `bytes` as the package; the answer names their MD5 and size.
  void ServePackage(const std::string& bytes, test::FileFaults faults = {});
  // An installer that writes its command line into ArgsFile(), one word a
  // line, installs the product (which writes LaunchedFile() when started)
  // into its /DIR= folder, runs `more` and exits with 0.
  std::string InstallerScript(const std::string& more = "") const;
  std::string Installer(const std::string& more = "") const {
    return SignedInstaller(InstallerScript(more));
  }

  // --- the attempt ---
  // Creates the window on the skin with labels_ and waits until it has
  // fetched the answer; the installation folder goes into the sandbox and
  // the requests and log lines so far are forgotten.
  void Open();
  // The package and its task file in the work directory as a complete
  // earlier download leaves them; false when that download failed.
  bool DownloadEarlier();
  // BeginInstallTask; true when the flow thread was started.
  bool Start();
  // Pumps the UI loop until `done` holds; false after `timeout`.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Pumps until the window got `msg`.
  bool PumpUntilReceived(unsigned msg);
  bool Received(unsigned msg) const;
  std::vector<unsigned> MessageNumbers() const;

  // --- what happened ---
  // The user's own folder in TMPDIR, where the work directory is.
  std::string PrivateTmp() const { return test::MakePrivateTempDirIn(tmp_.path()).string(); }
  std::filesystem::path WorkDirectory() const {
    return std::filesystem::path(PrivateTmp()) / "brisko_setup";
  }
  std::filesystem::path PackageFile() const { return WorkDirectory() / kPackageFileName; }
  std::filesystem::path InstallDirectory() const {
    return tmp_.path() / "Program Files" / "Brisko";
  }
  std::filesystem::path ArgsFile() const { return tmp_.path() / "installer-args.txt"; }
  std::filesystem::path LaunchedFile() const { return tmp_.path() / "product-launched.txt"; }
  // Waits until the event log has sent everything queued before.
  void FlushEvents();
  // GA4 events seen whose query holds `text`.
  std::size_t EventsWith(const std::string& text) const;
  std::size_t FlowErrors(const std::string& code) const;
  // Every flow error code sent, with its count.
  std::map<std::string, std::size_t> FlowErrorCounts() const;
  // Bodies of the exception reports, in order.
  std::vector<std::string> ErrorReports() const;
  // Requests for the package that asked for a range.
  std::size_t RangeRequests() const;
  std::vector<std::string> LogLinesStartingWith(const std::string& head) const;
  bool Logged(const std::string& line) const;
  // "pid=180&type=2&exception_code=<code>&other=<query URL>,<package URL>"
  std::string ExpectedReport(const std::string& exceptionCode);

  test::TempDir tmp_;
  // The work and download folders, the log, the desktop and the installed
  // product all stay in the sandbox.
  test::ScopedEnv tmpdir_{"TMPDIR", tmp_.str()};
  test::ScopedEnv home_{"HOME", tmp_.str()};
  test::ScopedEnv config_{"XDG_CONFIG_HOME", tmp_.str() + "/config"};
  platform::FakeSystemFacts facts_;
  platform::FakeSystemFacts::Installed installed_{facts_};
  // Fake milliseconds per real one from Open() on; 0 stops the clock.
  std::uint64_t ticksPerMs_ = 1;
  std::optional<TickingClock> clock_;
  test::FaultHttpServer server_;
  // The update server's <Downloader> answer, element -> text; empty: 404.
  std::map<std::string, std::string> answer_;
  // Downloader queries answered 404 before the answer is given.
  std::atomic<int> queriesRefused_ = 0;
  // Configuration labels of the skin to change.
  std::map<std::string, std::string> labels_;
  int boxAnswer_ = MessageBoxWnd::kResultYes;
  std::vector<EnumMsgType> boxes_;           // the message boxes shown, in order
  std::vector<std::wstring> desktopOpened_;  // what went to the desktop's handler
  test::LogCapture log_;
  FlowWindow window_;

 private:
  void AnswerShowingBox();

  std::string packagePath_;
  bool windowCreated_ = false;
  unsigned boxTimer_ = 0;
};

}  // namespace flowtest
