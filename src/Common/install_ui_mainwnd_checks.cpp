// Main window: the checks before an attempt, and its start.
#include <easylogging++.h>

#include <filesystem>
#include <system_error>

#include "Common/install_ui_mainwnd.h"
#include "Common/window_timers.h"
#include "net/log_text.h"
#include "platform/paths.h"
#include "platform/process_list.h"
#include "platform/registry_store.h"
#include "platform/service_control.h"
#include "platform/system_facts.h"
#include "platform/utf8.h"
#include "system/process_control.h"
#include "telemetry/SingleUserLog.h"
#include "telemetry/flow_failure_reports.h"
#include "ui/tab_layout.h"

namespace {

constexpr int kProgressPage = 1;
constexpr int kFinishArea = 1;
constexpr int kWindowWidth = 650;
constexpr int kCollapsedHeight = 360;
// A service that will not stop must not hold the window for longer.
constexpr int kServiceStopLimitMs = 30000;
// The longest path the file system calls take, with its terminating zero,
// and the longest file name: a folder that leaves no room for one full name
// below it cannot take the product's files.
constexpr std::size_t kPathLimit = 4096;
constexpr std::size_t kNameLimit = 255;

CSingleUserLog& UserLog() { return CSingleUserLog::GetInstance(); }

// A process's file name: the executable's when it can be read (the kernel
// cuts the other name to 15 bytes), else the one the kernel keeps.
std::wstring ProcessFileName(const platform::ProcessEntry& process) {
  const std::wstring image = platform::ProcessImagePath(process.pid);
  if (image.empty()) return process.name;
  return image.substr(image.find_last_of(L'/') + 1);
}

// A rule an installation folder breaks: why, for the log, and the
// "message_page" text that tells the user.
struct PathRule {
  const char* why;
  const wchar_t* text;
};

constexpr PathRule kNotAbsolute{"not an absolute path", L"PathNotAbsoluteText"};
constexpr PathRule kQuote{"a double quote would end the /DIR= argument", L"PathQuoteText"};
constexpr PathRule kTooLong{"too long to hold the product's files", L"PathTooLongText"};
constexpr PathRule kClimbs{"it climbs out with \"..\"", L"PathParentText"};
constexpr PathRule kNotWritable{"cannot be created or written", L"PathNotWritableText"};

// The first rule `path` breaks before anything is made; nullptr for none.
const PathRule* InstallPathProblem(const std::wstring& path) {
  if (path.empty() || path[0] != L'/') return &kNotAbsolute;
  if (path.find(L'"') != std::wstring::npos) return &kQuote;
  if (platform::ToUtf8(path).size() + 1 + kNameLimit >= kPathLimit) return &kTooLong;
  for (const std::filesystem::path& part : std::filesystem::path(platform::ToUtf8(path))) {
    if (part == "..") return &kClimbs;
  }
  return nullptr;
}

}  // namespace

int InstallUIMainWnd::BeginInstallTask() {
  // One attempt at a time: a second click while one runs is ignored.
  if (flowRunning_) return -1;
  if (!AppIsRunning()) {
    telemetry::RaiseFlowError(telemetry::FlowError::kAppRunning);
    LOG(INFO) << "app is running";
    return -1;
  }
  if (!PrepareInstallEnvironment()) return -1;
  StopProductService();

  const ui::Rect rect = GetWindowRect();
  MoveWindow(rect.left, rect.top, kWindowWidth, kCollapsedHeight);
  CenterWindow();
  if (installLabel_) installLabel_->SetText(InstallLabelText(0.0));
  for (ui::Control* hidden : {textFailRetry_, textFailAdvice_, imgWarning_, finishLabel_}) {
    if (hidden) hidden->SetVisible(false);
  }
  if (startApp_) startApp_->SetText(GetLanguageText(L"install_page", L"start_app", languageIndex_));
  if (backgroudLayout_) backgroudLayout_->SetBkImage(L"skin/backgroud_complete.png");
  StartSlideShow();
  bytesArrived_ = false;
  SetTimer(TIMER_FIRSTPROGRESS_ID, 1000);

  md5PhaseDone_ = 0;
  installerDone_ = false;
  attemptInstallPath_ = GetInstallPath();
  if (progressFinish100_) progressFinish100_->Reset();
  if (flowThread_) flowThread_->Join(platform::kInfinite);  // the last attempt has ended
  flowThread_ = std::make_unique<platform::Thread>();
  flowRunning_ = true;
  if (!flowThread_->Start([this] { InstallThreadFunc(this); })) {
    flowRunning_ = false;
    LOG(INFO) << " The install flow thread cannot be started";
    ShowFailurePage();
    EndAttemptOnPage0();
    return -1;
  }
  return 0;
}

bool InstallUIMainWnd::AppIsRunning() {
  const std::optional<std::vector<platform::ProcessEntry>> processes = platform::ListProcesses();
  if (!processes) return false;
  const std::wstring processName = ConfigureText(&CConfigure::Process_name);
  if (processName.empty()) return true;
  for (const platform::ProcessEntry& process : *processes) {
    const std::wstring name = ProcessFileName(process);
    if (name != processName) continue;
    LOG(INFO) << " Process running: " << ForLog(name) << ", " << ForLog(processName)
              << ", " << process.pid;
    ShowMessageBox(MsgAppExist);
    return false;
  }
  return true;
}

bool InstallUIMainWnd::PrepareInstallEnvironment() {
  int loadState = 0;
  int loadSource = 0;
  std::int64_t fileSize = 0;
  {
    const std::lock_guard<std::mutex> guard(configureLock_);
    loadState = configure_->loadState;
    loadSource = configure_->loadSource;
    fileSize = configure_->Filesize;
  }
  if (loadState == 2 && loadSource == 1) {
    std::uint64_t free = 0;
    int enough = EnoughFreeSpace(fileSize, free);
    if (enough == -2 && installFilePathEdit_) {
      std::wstring moved = installFilePathEdit_->GetText();
      FuntionImpl::MoveToLargestFixedDrive(moved);
      installFilePathEdit_->SetText(moved);
      enough = EnoughFreeSpace(fileSize, free);
      if (enough == -2) {
        telemetry::RaiseFlowError(telemetry::FlowError::kNoFreeSpace);
        UserLog().AddUserLog("Other", "NoEnoughSpace", ("install_" + std::to_string(free)).c_str());
      }
    }
    if (enough != 1) {
      ShowMessageBox(MsgNoEnoughSpace);
      return false;
    }
  }

  const std::wstring path = GetInstallPath();
  const PathRule* problem = InstallPathProblem(path);
  if (!problem && !(platform::CreateDirectories(path) && platform::IsWritableDirectory(path))) {
    problem = &kNotWritable;
  }
  if (problem) {
    LOG(INFO) << " Install path refused: " << platform::ToUtf8(path) << " (" << problem->why
              << ")";
    telemetry::RaiseFlowError(telemetry::FlowError::kInstallFolderMissing);
    ShowMessageBox(MsgPathError, problem->text);
    return false;
  }
  UserLog().AddUserLog_funnelEx("Download", "DownloadEnvReady", "", "");
  if (IsPathPendingRename(path)) UserLog().AddUserLog("Other", "ProcessNeedRestartSign", "");

  std::wstring softwareName;
  MakeDownloadDirectory(downloadDirectory_, softwareName);
  if (mainTabLayout_) mainTabLayout_->SelectItem(kProgressPage);
  if (pageLayout_) pageLayout_->SelectItem(kFinishArea);
  if (closebtn_) closebtn_->SetEnabled(true);
  return true;
}

int InstallUIMainWnd::EnoughFreeSpace(std::int64_t required, std::uint64_t& free) {
  if (required <= 0) return 1;
  platform::SystemFacts& facts = platform::Facts();
  const std::wstring tempDrive = facts.MountPointOf(platform::GetTempDir());
  const std::int64_t tempFree = facts.FreeDiskSpace(tempDrive);
  if (tempFree >= 0 && tempFree <= required) {
    free = static_cast<std::uint64_t>(tempFree);
    LOG(INFO) << " PC space not enough1: " << tempFree << "<=" << required;
    telemetry::RaiseFlowError(telemetry::FlowError::kNoFreeSpace);
    UserLog().AddUserLog("Other", "NoEnoughSpace", ("download_" + std::to_string(tempFree)).c_str());
    return -1;
  }
  // The package and the unpacked product share a drive with the download.
  const std::wstring installDrive = facts.MountPointOf(GetInstallPath());
  const std::int64_t factor = installDrive == tempDrive ? 3 : 2;
  const std::int64_t installFree = facts.FreeDiskSpace(installDrive);
  if (installFree >= 0 && installFree <= factor * required) {
    free = static_cast<std::uint64_t>(installFree);
    LOG(INFO) << " PC space not enough2: " << installFree << "<=" << factor * required;
    return -2;
  }
  return 1;
}

// The reboot-time renames are the registry store's value, entries one per
// line; nothing on Linux writes them but a maker's test.
bool InstallUIMainWnd::IsPathPendingRename(const std::wstring& path) {
  const std::optional<std::wstring> value = platform::RegistryStore::ReadString(
      platform::RegistryHive::LocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
      L"PendingFileRenameOperations");
  if (!value) return false;
  const std::wstring folder = path + L"/";
  std::size_t start = 0;
  while (start < value->size()) {
    std::size_t end = value->find(L'\n', start);
    if (end == std::wstring::npos) end = value->size();
    if (end == start) break;  // the empty entry ends the list
    if (value->substr(start, end - start).find(folder) != std::wstring::npos) return true;
    start = end + 1;
  }
  return false;
}

void InstallUIMainWnd::StopProductService() {
  const int softwareId = [this] {
    const std::lock_guard<std::mutex> guard(configureLock_);
    return configure_->Software_id;
  }();
  const wchar_t* service = softwareId == 6     ? L"CorvaneWinAdService"
                           : softwareId == 105 ? L"CorvaneDataRecoveryService"
                                               : nullptr;
  if (!service) return;
  const platform::ServiceStopResult result = platform::StopService(service, kServiceStopLimitMs);
  LOG(INFO) << " Stop service " << platform::ToUtf8(service) << ": "
            << platform::ServiceStopResultText(result);
}
