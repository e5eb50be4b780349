// Main window: construction, initialisation, layout and language.
#include "Common/install_ui_mainwnd.h"
#include "Common/slide_show.h"

#include <easylogging++.h>

#include "Common/log_setup.h"
#include "Common/window_timers.h"
#include "config/configuration_labels.h"
#include "platform/paths.h"
#include "platform/private_temp_dir.h"
#include "platform/process_id.h"
#include "platform/system_facts.h"
#include "platform/window_activation.h"
#include "system/file_version.h"
#include "system/language_index.h"
#include "system/locale_names.h"
#include "system/os_info.h"
#include "system/registry_strings.h"
#include "system/screen.h"
#include "system/settings_file.h"
#include "system/text_conversion.h"
#include "system/time_stamp.h"
#include "system/url_rules.h"
#include "telemetry/SingleUserLog.h"
#include "ui/check_box.h"
#include "ui/combo.h"
#include "ui/message_loop.h"
#include "ui/messages.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/tab_layout.h"

namespace {

// Each started thread slot and the flow thread are joined with this limit of 600000 ms, ten
// minutes each, so a full join can take up to six times this.
constexpr std::uint32_t kThreadWaitMs = 600000;

}  // namespace

InstallUIMainWnd::InstallUIMainWnd(std::wstring className) : className_(std::move(className)) {}

// Start-up waits for the threads before this; a window destroyed without
// that (a test) still must not leave a thread using it.
InstallUIMainWnd::~InstallUIMainWnd() {
  // Cancelling first sets the flag that stops the flow downloading and waiting for a running
  // installer; otherwise the joins below could each wait out their limit.
  CancelAttempt();
  JoinThreads();
  // Cleared only after the joins, so no report from a worker thread can reach this object through
  // the event log once it is gone.
  CSingleUserLog::GetInstance().SetMainWindow(nullptr);
}

std::wstring InstallUIMainWnd::GetWindowClassName() const {
  // An empty class name from the constructor falls back to the default frame class; the activation
  // listener below listens under the same name.
  return className_.empty() ? L"CV_UI_Frame" : className_;
}

void InstallUIMainWnd::InitWindow() {
  // Registered before any report is sent here, so funnel bodies can read the version and language
  // through this window from the start.
  CSingleUserLog::GetInstance().SetMainWindow(this);
  initTick_ = platform::Facts().TickCount();
  abandonQuery_ = false;
  retry_ = false;
  clickId_ = true;

  // Control lookups come first because every later step uses the pointers; each may be null when
  // the skin lacks the control.
  FindControls();
  slideCount_ = SlideShow::CountSlides(GetPaintManager());
  for (ui::Control* hidden : {textFailRetry_, textFailAdvice_, imgWarning_}) {
    if (hidden) hidden->SetVisible(false);
  }
  adviceUrl_.clear();

  ReadConfigurationLabels();
  if (auto* checkbox = ui::As<ui::CheckBox>(licenseCheckbox_)) {
    // The licence box starts ticked in an automatic run or when ChooseLicense is 1; any other
    // value leaves it unticked.
    checkbox->SetCheck(FuntionImpl::AutoRun() || licenseChoice_ == 1, false);
  }

  {
    // Funnel reports from other threads read the record from here on.
    auto configure = std::make_unique<CConfigure>(downloaderId_, languageId_, siteId_);
    configure->loadFromLayout(GetPaintManager(), false);
    // The record is built and loaded outside the lock and only the move into configure_ is locked,
    // so readers under configureLock_ never see it half loaded.
    const std::lock_guard<std::mutex> guard(configureLock_);
    configure_ = std::move(configure);
  }

  // Depends on softwareName_ and extraDownloadUrl_ from ReadConfigurationLabels: the download
  // directory and the log file name are made from them.
  PrepareDirectoriesAndLog();

  // Started only once configure_ is in place, since this query merges into that record.
  threads_[0].Start([this] { AsyncGetCbsInfoThreadFunc(); });
  progressFinish100_ = platform::ManualResetEvent::Open(L"ProgressFinish100", false);
  slidePeriodMs_ = 7000;

  SendStartupEvents();
  SetIcon(L"skin/icon.png");

  SelectInitialLanguage(GetDefaultLanguageIndex());
  ApplyLanguage();
  SetWindowCollapsed(true);
  // The first Enter installs; the ring shows once the keyboard moves on.
  if (installBtn_) GetPaintManager().SetFocus(installBtn_);
  StartFontWarmUp();
  // The ticks spent from initTick_ to here, cast to int, go out as the ClickToShowTime event.
  CSingleUserLog::GetInstance().AddUserLog(
      "Other", "ClickToShowTime",
      std::to_string(static_cast<int>(platform::Facts().TickCount() - initTick_)).c_str());
  taskbar_ = std::make_unique<platform::TaskbarProgress>(platform::GetAppId() + L".desktop");
  // In an automatic run the TIMER_AUTOINSTALL_ID timer fires after 2000 ms and OnTimer takes it
  // from there.
  if (FuntionImpl::AutoRun()) SetTimer(TIMER_AUTOINSTALL_ID, 2000);

  // A second start of the same stub asks this window to come forward.
  activationListener_ = platform::WindowActivationListener::Listen(
      GetWindowClassName(), [this] { PostMessage(kMsgActivateInstance); });
}

void InstallUIMainWnd::FindControls() {
  ui::PaintManager& pm = GetPaintManager();
  closebtn_ = pm.FindControl(L"closebtn");
  minbtn_ = pm.FindControl(L"minbtn");
  mainTabLayout_ = ui::As<ui::TabLayout>(pm.FindControl(L"main_tablayout"));
  installFilePathEdit_ = pm.FindControl(L"install_file_path_edit");
  installProgress_ = pm.FindControl(L"install_progress");
  installLabel_ = pm.FindControl(L"install_label");
  spaceFree_ = pm.FindControl(L"space_free");
  spaceNeed_ = pm.FindControl(L"space_need");
  installSetting_ = pm.FindControl(L"install_setting");
  licenseLink_ = pm.FindControl(L"license_link");
  licenseCheckbox_ = pm.FindControl(L"license_checkbox");
  setLayout_ = ui::As<ui::TabLayout>(pm.FindControl(L"set_layout"));
  pageLayout_ = ui::As<ui::TabLayout>(pm.FindControl(L"page_layout"));
  installBtn_ = pm.FindControl(L"install_btn");
  licenseText_ = pm.FindControl(L"license_text");
  licenseTextLayout_ = pm.FindControl(L"license_text_layout");
  licensePane_ = pm.FindControl(L"license_pane");
  languageCombox_ = ui::As<ui::Combo>(pm.FindControl(L"language_combox"));
  imagePlay_ = pm.FindControl(L"image_play");
  backgroudLayout_ = pm.FindControl(L"backgroudlayout");
  textFailRetry_ = pm.FindControl(L"text_fail_retry");
  textFailAdvice_ = pm.FindControl(L"text_fail_advice");
  imgWarning_ = pm.FindControl(L"img_warning");
  startApp_ = pm.FindControl(L"start_app");
  textStartShortcut_ = pm.FindControl(L"text_startshortcut");
  finishLabel_ = pm.FindControl(L"finish_label");

  // Cleared first so that a repeated call does not append to the dots found earlier.
  optionDots_.clear();
  // Dots are numbered from 1 and the search stops at the first missing number: with
  // image_play_option1 to 3 present and 4 absent, three dots are kept and a later 5 is never
  // reached.
  for (int i = 1;; ++i) {
    auto* dot = ui::As<ui::Option>(pm.FindControl(L"image_play_option" + std::to_wstring(i)));
    if (!dot) break;
    optionDots_.push_back(dot);
  }
}

std::wstring InstallUIMainWnd::LabelText(const wchar_t* name) {
  return ConfigurationLabelText(GetPaintManager(), name);
}

int InstallUIMainWnd::LabelInt(const wchar_t* name) {
  return ConfigurationLabelInt(GetPaintManager(), name);
}

void InstallUIMainWnd::ReadConfigurationLabels() {
  downloaderId_ = LabelInt(L"Downloader_id");
  siteId_ = LabelInt(L"Site_id");
  languageId_ = LabelInt(L"Language_id");
  gifDuration_ = LabelInt(L"Gif_duration");
  startFlag_ = LabelInt(L"NeedStart_flag");
  licenseChoice_ = LabelInt(L"ChooseLicense");
  adminFlag_ = LabelInt(L"admin_flag");
  softwareName_ = LabelText(L"Software_name");
  extraDownloadUrl_ = LabelText(L"Extra_download_url");
}

void InstallUIMainWnd::PrepareDirectoriesAndLog() {
  startTimeStamp_ = LocalTimeStamp();
  defaultInstallPath_ = platform::GetProgramFilesDir() + L"/" + L"Brisko";
  if (installFilePathEdit_) installFilePathEdit_->SetText(defaultInstallPath_);
  MakeDownloadDirectory(downloadDirectory_, softwareName_);
  // With download directory D, package stem "pkg" and stamp S this gives "D/pkg_S.log", which is
  // also the log name the event log is pointed at.
  logPath_ = downloadDirectory_ + L"/" + PackageStemOfUrl(extraDownloadUrl_) + L"_" +
             startTimeStamp_ + L".log";
  ConfigureLogFile(logPath_);
  CSingleUserLog::GetInstance().setInstallLogPath(logPath_);
  // Only logged: the search is reported when it passed over some folder, and the result is not
  // kept.
  const platform::PrivateTempDir temp = platform::FindPrivateTempDir();
  if (!temp.passedOver.empty()) {
    LOG(INFO) << " Temporary folder " << (temp.path.empty() ? "(none)" : temp.path)
              << " used, as " << temp.passedOver;
  }
}

void InstallUIMainWnd::SendStartupEvents() {
  const FileVersionStrings version = GetFileVersionStrings(platform::GetExecutablePath());
  LOG(INFO) << " Downloader info: " << WideToAnsi(version.productVersion) << "("
            << WideToAnsi(version.productName) << "), 64Bit: " << (IsWow64() ? "True" : "False")
            << ", proc_id=" << platform::GetCurrentProcessId();
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Width and height are filled here and reused for the first-run resolution report below.
  const double scale = GetScreenResolution(width, height);
  LOG(INFO) << " Screen: " << width << "*" << height << ", " << scale;
  LOG(INFO) << " Request For Product Config -- [Downloader Id]: " << downloaderId_
            << " [Site Id]: " << siteId_ << " [Language Id]: " << languageId_;

  CSingleUserLog& userLog = CSingleUserLog::GetInstance();
  userLog.AddUserLog("CrashRate", "Start", "");
  userLog.AddUserLog_funnel("Keypoint", "null", 0, "CorePublicModule", "Start", "null");

  // The machine's first run sends its system facts once.
  constexpr wchar_t kStubKey[] = L"SOFTWARE\\Corvane\\Downloader2.5.0";
  // GA_PC is written only after the three system reports, so an empty or missing value sends them
  // again on the next start.
  if (ReadRegistryString(kStubKey, L"GA_PC").empty()) {
    float osVersion = 0;
    const std::string os = GetOsName(osVersion) + (IsWow64() ? " 64bit" : " 32bit");
    userLog.AddUserLog("PC", "SysOS", os.c_str());
    userLog.AddUserLog("PC", "SysLanguage", GetLanguageCountryName().c_str());
    const std::string resolution = std::to_string(width) + "*" + std::to_string(height);
    userLog.AddUserLog("PC", "SysScreenResolution", resolution.c_str());
    WriteRegistryString(kStubKey, L"GA_PC", L"1");
  }

  userLog.AddUserLog("Download", "1.Launch", "");
  // The BeforeDownload funnel is a start, launch, end triple, with the step flag 1 only on the
  // launch step.
  userLog.AddUserLog_funnel("CoreFuncEvent", "BeforeDownload", 0, "Download", "CoreFuncStart", "null");
  userLog.AddUserLog_funnel("CoreFuncEvent", "BeforeDownload", 1, "Download", "Launch", "null");
  userLog.AddUserLog_funnel("CoreFuncEvent", "BeforeDownload", 0, "Download", "CoreFuncEnd", "null");
}

std::wstring InstallUIMainWnd::SoftwareVersion() const {
  // ConfigureText reads the record under configureLock_, so sending a funnel report while holding
  // that lock would call back into it.
  return ConfigureText(&CConfigure::Software_version);
}


int InstallUIMainWnd::WaitForAllThreadExit() {
  LOG(INFO) << "InstallUIMainWnd WaitForAllThreadExit";
  // Always returns 0, whether or not a join ran into its time limit.
  JoinThreads();
  return 0;
}

void InstallUIMainWnd::JoinThreads() {
  for (platform::Thread& thread : threads_) {
    // Slots never started are skipped; each join waits at most kThreadWaitMs.
    if (thread.IsStarted()) thread.Join(kThreadWaitMs);
  }
  // flowThread_ is null until the first attempt, hence the null check before joining it after the
  // slots.
  if (flowThread_ && flowThread_->IsStarted()) flowThread_->Join(kThreadWaitMs);
}
