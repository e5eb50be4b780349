// Main window: the install flow from a complete package to the product.
#include <easylogging++.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>
#include <cwchar>
#include <filesystem>
#include <system_error>

#include "Common/install_messages.h"
#include "Common/install_ui_mainwnd.h"
#include "Common/single_instance.h"
#include "download/CDownLoadImpl.h"
#include "net/log_text.h"
#include "platform/command_line_words.h"
#include "platform/paths.h"
#include "platform/process_start.h"
#include "platform/shell_open.h"
#include "platform/system_facts.h"
#include "platform/utf8.h"
#include "platform/waitable_process.h"
#include "system/language_index.h"
#include "system/settings_file.h"
#include "system/signature.h"
#include "system/text_conversion.h"
#include "telemetry/SingleUserLog.h"
#include "telemetry/flow_failure_reports.h"

namespace {

// How often the flow looks whether the window still wants the attempt.
constexpr std::uint32_t kCancelPollMs = 200;
// FinishInstallation sleeps in kCancelPollMs steps until it reaches this, so five 200 ms sleeps
// unless a cancel comes first.
constexpr std::uint32_t kFinishPageMs = 1000;
// How long a timed-out installer may take to end after SIGTERM.
constexpr std::uint32_t kInstallerGraceMs = 5000;
// The product names its language keys by these suffixes, by language index.
constexpr const wchar_t* kProductUrlSuffixes[] = {
    L"english", L"japanese", L"chinesesimp", L"spanish", L"german",     L"french",
    L"russian", L"portuguese", L"arabic",    L"italiano", L"chinesetrad", L"korean",
    L"nederlands", L"indonesian", L"turkish", L"hindi",   L"thai",       L"malay",
    L"swedish", L"czech"};

CSingleUserLog& UserLog() { return CSingleUserLog::GetInstance(); }

std::uint64_t Now() { return platform::Facts().TickCount(); }

// Whole seconds since sinceTick, truncated: 2999 ms gives "2".
std::string Seconds(std::uint64_t sinceTick) {
  return std::to_string(static_cast<unsigned>((Now() - sinceTick) / 1000));
}

// The name is one file name inside a quoted word of the installer's command
// line: a quote would end the word and let the rest become switches.
std::wstring InstallerLogName(std::wstring softwareName) {
  // Only '"' and '/' are replaced: My"App/X becomes My_App_X.
  std::replace_if(
      softwareName.begin(), softwareName.end(), [](wchar_t c) { return c == L'"' || c == L'/'; },
      L'_');
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r does not share a static buffer, which matters because this runs on the flow
  // thread.
  localtime_r(&now, &local);
  wchar_t stamp[32];
  // Four digits of year, then month, day, hour, minute and second with two digits each: a 14-digit
  // stamp that fits the 32-character buffer.
  std::swprintf(stamp, 32, L"%.4d%.2d%.2d%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return softwareName + L"_Setup_" + stamp + L".log";
}

// A downloaded file carries no execute bit; the installer must run.
void MakeExecutable(const std::wstring& path) {
  std::error_code ignored;
  // perm_options::add keeps the bits the file already has. The error is ignored, so a failure
  // shows only when the installer cannot start.
  std::filesystem::permissions(platform::ToUtf8(path),
                               std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add, ignored);
}

}  // namespace

bool InstallUIMainWnd::VerifyPackage(const std::wstring& url, const std::wstring& packagePath) {
  if (cancelled_) return false;
  CSingleUserLog& log = UserLog();
  const std::uint64_t verifyStart = Now();
  // Reset before WM_DOWNLOAD_COMPLETE starts the verify timer, which creeps the bar until this
  // becomes 1.
  md5PhaseDone_ = 0;
  PostMessage(WM_DOWNLOAD_COMPLETE);
  log.AddUserLog("Download", "Md5CheckStart", "");
  log.AddUserLog_funnel("CoreFuncEvent", "Md5Check", 0, "Download", "CoreFuncStart", "null");
  log.AddUserLog_funnel("CoreFuncEvent", "Md5Check", 1, "Download", "Md5CheckStart", "null");

  int loadSource = 0;
  std::wstring md5, md5Extra, version;
  {
    const std::lock_guard<std::mutex> guard(configureLock_);
    loadSource = configure_->loadSource;
    md5 = configure_->Md5;
    md5Extra = configure_->Md5_extra;
    version = configure_->Software_version;
  }
  const bool md5Passed =
      loadSource == 2 || CDownLoadImpl::checkMD5(packagePath, md5, md5Extra, version);
  LOG(INFO) << " after md5 ";
  // The signature is checked whatever the MD5 result was.
  const bool signaturePassed = FuntionImpl::VerifyEmbeddedSignature(packagePath);

  const std::string seconds = Seconds(verifyStart);
  log.AddUserLog("Other", "MMD5CheckTime", seconds.c_str());
  log.AddUserLog_funnel("CoreFuncEvent", "Md5Check", 2, "Download", "Md5CheckFinsh", "null");
  log.AddUserLog("Other", "MD5CheckTime", seconds.c_str());
  log.AddUserLog_funnel("CoreFuncEvent", "Md5Check", 0, "Download", "CoreFuncEnd", "null");
  log.AddUserLog("Download", "Md5CheckFinsh", "");
  telemetry::ReportVerification(md5Passed, signaturePassed, ReportContext(url));
  // Set on both outcomes, so the verify timer stops creeping either way.
  md5PhaseDone_ = 1;
  // Only the signature result ends the attempt here; md5Passed goes only into the report.
  if (!signaturePassed) {
    EndAttempt(WM_VERIFY_FAILED);
    return false;
  }
  log.AddUserLog("Download", "4.DownFinsh", RetryLabel().c_str());
  return true;
}

std::wstring InstallUIMainWnd::InstallerCommandLine(const std::wstring& installDirectory) {
  // The install directory is quoted, with "/" added inside the quotes.
  std::wstring command = L" /VERYSILENT /SP- /NORESTART /DIR=\"" + installDirectory + L"/\" /LANG=";
  const std::string code = GetInstallerLanguageCode(languageIndex_, downloaderId_);
  // Each char is widened to one wchar_t on its own, which holds only for single-byte characters.
  command += std::wstring(code.begin(), code.end());
  const std::wstring temp = platform::GetTempDir();
  if (!temp.empty()) {
    // Added only when a temp directory is known; the log name is appended to it directly.
    command += L" /LOG=\"" + temp + InstallerLogName(ConfigureText(&CConfigure::Software_name)) + L"\"";
  }
  const std::wstring self = platform::GetExecutablePath();
  // With no '/', find_last_of gives npos, npos + 1 wraps to 0, and the whole path is used.
  const std::wstring name = self.substr(self.find_last_of(L'/') + 1);
  // The executable's own file name is passed only when clickId_ is set and the name contains '_'.
  // For "/opt/x/setup_123" that is "setup_123"; otherwise the value is "null".
  command += L" /sptrack " + (clickId_ && name.find(L'_') != std::wstring::npos ? name : L"null");
  return command;
}

bool InstallUIMainWnd::RunInstaller(const std::wstring& packagePath) {
  if (cancelled_) {
    LOG(INFO) << " Install flow cancelled before the installer";
    return false;
  }
  CSingleUserLog& log = UserLog();
  // The switches come after the package path as argv[0]; SplitCommandLine keeps the quoted /DIR
  // and /LOG values as single words.
  const std::wstring command = InstallerCommandLine(attemptInstallPath_);
  const std::uint64_t installStart = Now();
  LOG(INFO) << " [Download File Path]: " << ForLog(packagePath);
  LOG(INFO) << " [Start Install CmdLine]: " << ForLog(command);
  log.AddUserLog("Download", "5.ProgramInstall", RetryLabel().c_str());
  log.AddUserLog_funnel("CoreFuncEvent", "Installing", 0, "Download", "CoreFuncStart", "null");
  log.AddUserLog_funnel("CoreFuncEvent", "Installing", 1, "Download", "ProgramInstall", "null");

  MakeExecutable(packagePath);
  std::vector<std::wstring> argv{packagePath};
  for (std::wstring& word : platform::SplitCommandLine(command)) argv.push_back(std::move(word));
  int error = 0;
  std::unique_ptr<platform::WaitableProcess> installer = platform::WaitableProcess::Start(argv, error);
  // Cleared before WM_INSTALL_STARTED, so the install timer creeps the bar while the installer
  // runs.
  installerDone_ = false;
  PostMessage(WM_INSTALL_STARTED);

  int timeout = 0;
  {
    const std::lock_guard<std::mutex> guard(configureLock_);
    timeout = configure_->InstallTimeout;
  }
  int counter = 0;
  // If the process never started, this stays kTimedOut and the code goes straight to the time-out
  // handling.
  InstallerEnd end = InstallerEnd::kTimedOut;
  if (!installer) {
    // Nothing will end: waiting out the time limit would only keep the user.
    LOG(INFO) << " CreateProcess failed (" << error << ")";
  } else {
    end = WaitForInstaller(*installer, timeout, counter);
  }
  if (end == InstallerEnd::kCancelled) {
    // Ending it now would leave a half-written product: it runs to its end
    // on its own, and nothing waits for it.
    LOG(INFO) << " Install flow cancelled while the installer runs; it finishes on its own";
    return false;
  }
  if (end == InstallerEnd::kTimedOut) {
    if (installer) {
      // "Try again" must not start a second installer into the same folder.
      LOG(INFO) << " Installer ended after its time limit, pid " << installer->pid();
      installer->Terminate(kInstallerGraceMs);
    }
    // Set so that the timers stop treating the installer as running.
    installerDone_ = true;
    telemetry::RaiseFlowError(telemetry::FlowError::kInstallTimedOut);
    log.AddUserLog_funnel("CoreFuncEvent", "Installing", 0, "Download", "CoreFuncEnd", "null");
    LOG(INFO) << " Cmd nWaitSeconds timed out: " << timeout;
    EndAttempt(WM_INSTALL_TIMEOUT);
    return false;
  }

  log.AddUserLog("Other", "MInstallTime", Seconds(installStart).c_str());
  log.AddUserLog_funnel("CoreFuncEvent", "Installing", 2, "Download", "ProgramFinsh", "null");
  LOG(INFO) << " install Finished, nWaitSeconds: " << counter;
  installerDone_ = true;
  // Read once. The install timer stops creeping at 99 while the installer runs, so a bar already
  // at 99 or more gets its event set here; a lower bar is finished by the timers.
  const int progress = progressValue_;
  LOG(INFO) << " install Finished, progress: " << progress;
  if (progress >= 99 && progressFinish100_) progressFinish100_->Set();
  log.AddUserLog("Download", "6.ProgramFinsh", RetryLabel().c_str());
  log.AddUserLog_funnel("CoreFuncEvent", "Installing", 0, "Download", "CoreFuncEnd", "null");
  log.AddUserLog("Other", "InstallTime", Seconds(installStart).c_str());
  const std::wstring version = ConfigureText(&CConfigure::Software_version);
  if (!version.empty()) log.AddUserLog("Other", "ProductVersion", WideToAnsi(version).c_str());
  return true;
}

InstallUIMainWnd::InstallerEnd InstallUIMainWnd::WaitForInstaller(
    platform::WaitableProcess& installer, int timeout, int& counter) {
  // Registered before the loop, so CancelAttempt can cut a wait short; it is cleared before
  // returning, so no cancel reaches the process after this.
  WatchInstaller(&installer);
  InstallerEnd end = InstallerEnd::kTimedOut;
  for (;;) {
    // A finished process is checked before the cancel flag, so a finish in the same tick wins.
    if (installer.Wait(1000)) {
      end = InstallerEnd::kFinished;
      break;
    }
    if (cancelled_) {
      end = InstallerEnd::kCancelled;
      break;
    }
    // counter rises by one per wait without a result, so the loop waits timeout + 2 times. With
    // timeout 0 it waits twice; with 3, five times.
    if (counter > timeout) break;
    ++counter;
  }
  WatchInstaller(nullptr);
  return end;
}

void InstallUIMainWnd::WatchInstaller(platform::WaitableProcess* installer) {
  // The lock is the one CancelAttempt takes, so either the cancel sees the registered installer or
  // this call sees the flag.
  const std::lock_guard<std::mutex> guard(installerLock_);
  watchedInstaller_ = installer;
  // A cancel that came first found no wait to wake.
  if (installer && cancelled_) installer->StopWaiting();
}

void InstallUIMainWnd::CancelAttempt() {
  // Other steps of the flow see cancelled_ at their next check; only the installer wait is woken
  // at once.
  const std::lock_guard<std::mutex> guard(installerLock_);
  cancelled_ = true;
  if (watchedInstaller_) watchedInstaller_->StopWaiting();
}

bool InstallUIMainWnd::WaitForProgressFinish() {
  while (!cancelled_) {
    // With no event there is nothing to wait for, and the bar counts as finished. Otherwise a
    // cancel is seen within one 200 ms poll.
    if (!progressFinish100_ || progressFinish100_->Wait(kCancelPollMs)) return true;
  }
  return false;
}

void InstallUIMainWnd::FinishInstallation(const std::wstring& packagePath) {
  const int index = languageIndex_;
  // The language index picks the suffix, so index 2 reads the label "product_url_chinesesimp". An
  // index outside the table opens no page.
  if (index >= 0 && index < static_cast<int>(std::size(kProductUrlSuffixes))) {
    const std::wstring productUrl =
        LabelText((std::wstring(L"product_url_") + kProductUrlSuffixes[index]).c_str());
    if (!productUrl.empty() && !cancelled_) {
      LOG(INFO) << " Open Url: " << WideToAnsi(productUrl);
      platform::OpenWithDefaultHandler(productUrl);
    }
  }
  // Written even after a cancel, before the wait for the bar.
  WriteProductLanguage();
  if (!WaitForProgressFinish()) {
    LOG(INFO) << " Install flow cancelled after the installer; the product is not started";
    return;
  }
  EndAttempt(WM_INSTALL_FINISHED);
  // Truncated to two decimals, then printed with one. For example, 150000 ms gives 2.50, printed
  // as "2.5".
  const double minutes =
      static_cast<double>(static_cast<long long>((Now() - downloadEndTick_) / 1000.0 / 60 * 100)) / 100;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", minutes);
  LOG(INFO) << " Install Totally Take " << text << " minutes And Send To Server";

  if (FuntionImpl::AutoRun()) {
    RestartForAutoRun(packagePath);
    return;
  }
  // Only startFlag_ 1 has the product started for the user.
  if (startFlag_ != 1) return;
  // The user sees the finish page for a moment before the product takes over.
  for (std::uint32_t waited = 0; waited < kFinishPageMs && !cancelled_; waited += kCancelPollMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kCancelPollMs));
  }
  // HandleMessage turns this message into a click on startApp_.
  if (!cancelled_) PostMessage(kMsgFlowStartClick);
}

// Auto-run (a test mode) starts over from a clean slate with a new copy.
void InstallUIMainWnd::RestartForAutoRun(const std::wstring& packagePath) {
  const std::string package = platform::ToUtf8(packagePath);
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  LOG(INFO) << " Force Exit 1";
  int step = 2;
  // The log steps continue from 1: the three removals log 2, 3 and 4.
  for (const std::string& path : {package, package + ".xml", package + ".db"}) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    LOG(INFO) << " Force Exit " << step++;
  }
  // Released before the new copy is started, so the new copy does not find it still held by this
  // process.
  ReleaseSingleInstanceMutex();
  LOG(INFO) << " Force Exit 5";
  const std::wstring self = platform::GetExecutablePath();
  LOG(INFO) << " Force Exit 6";
  const int error = platform::StartProcess({self}, L"");
  LOG(INFO) << " Force Exit 7 error code = " << error << ", " << errno;
  PostMessage(ui::WM_CLOSE);
  LOG(INFO) << " Force Exit 8";
}
