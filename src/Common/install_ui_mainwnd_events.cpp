// Main window: clicks, links, the two panes and closing.
#include <easylogging++.h>

#include <strings.h>

#include "Common/alient_wnd.h"
#include "Common/install_ui_mainwnd.h"
#include "Common/language_file.h"
#include "Common/startup_collaborators.h"
#include "net/log_text.h"
#include "net/transfer_policy.h"
#include "platform/paths.h"
#include "platform/process_start.h"
#include "platform/shell_open.h"
#include "platform/window_activation.h"
#include "platform/utf8.h"
#include "system/china_time.h"
#include "system/prerequisites.h"
#include "system/process_control.h"
#include "system/settings_file.h"
#include "system/url_rules.h"
#include "telemetry/SingleUserLog.h"
#include "ui/check_box.h"
#include "ui/combo.h"
#include "ui/keys.h"
#include "ui/message_loop.h"
#include "ui/messages.h"
#include "ui/progress.h"
#include "ui/tab_layout.h"

namespace {

constexpr int kLicensePane = 0;
constexpr int kSettingsPane = 1;

CSingleUserLog& UserLog() { return CSingleUserLog::GetInstance(); }

bool Named(const ui::Control* control, const wchar_t* name) {
  return control && control->GetName() == name;
}

}  // namespace

void InstallUIMainWnd::Notify(ui::Notify& msg) {
  if (::strcasecmp(msg.type.c_str(), "link") == 0) {
    if (msg.sender == licenseLink_) {
      TogglePane(kLicensePane, linkPaneOpen_);
    } else if (msg.sender == textFailAdvice_) {
      OpenAdviceUrl();
    }
  }
  ui::WindowBase::Notify(msg);
}

void InstallUIMainWnd::OnClick(ui::Notify& msg) {
  ui::Control* sender = msg.sender;
  if (!sender) return;
  if (sender == closebtn_ || Named(sender, L"install_closebtn")) {
    OnCloseRequest();
  } else if (sender == minbtn_ || Named(sender, L"install_minbtn")) {
    Minimize();
  } else if (sender == installBtn_) {
    OnInstallClick();
  } else if (Named(sender, L"browser_btn")) {
    BrowseInstallPath();
  } else if (sender == startApp_) {
    OnStartAppClick();
  } else if (sender == installSetting_) {
    TogglePane(kSettingsPane, settingsPaneOpen_);
  }
}

void InstallUIMainWnd::OnInstallClick() {
  LOG(INFO) << " Click install button";
  if (FuntionImpl::CrashTest()) RaiseTestCrash();
  CSingleUserLog& log = UserLog();
  log.AddUserLog("Download", "2.DownStart", "");
  log.AddUserLog_funnel("CoreFuncEvent", "Downloading", 0, "Download", "CoreFuncStart", "null");
  log.AddUserLog_funnel("CoreFuncEvent", "Downloading", 1, "Download", "DownStart", "null");

  if (auto* licence = ui::As<ui::CheckBox>(licenseCheckbox_); licence && !licence->IsSelected()) {
    if (ShowMessageBox(MsgAgree) != 1) {
      LOG(INFO) << "not agree Privacy Policy and User License Agreement";
      log.AddUserLog_funnelEx("StartDownloader", "PrivacyAgreementPopup",
                              "PrivacyAgreementPopupType", "Disagree");
      return;
    }
    log.AddUserLog_funnelEx("StartDownloader", "PrivacyAgreementPopup", "PrivacyAgreementPopupType",
                            "Agree and install");
    licence->Selected(true);
  }
  // The box kept the loop running: the window may have gone meanwhile.
  if (!IsWindow()) return;

  if (!startTimeSent_) {
    startTimeSent_ = true;
    const std::string stamp = GetChinaStandardTime();
    log.AddUserLog("Download", "StartTimeDate", stamp.substr(0, 10).c_str());
    log.AddUserLog("Download", "StartTimeHour", stamp.substr(11, 2).c_str());
  }
  log.AddUserLog("Other", "SetLanguage", std::string(LanguageEventName(languageIndex_)).c_str());
  if (installFilePathEdit_ && installFilePathEdit_->GetText() != defaultInstallPath_) {
    log.AddUserLog("Other", "SetPath", "");
  }
  BeginInstallTask();
}

bool InstallUIMainWnd::FailurePageShown() const {
  return textFailRetry_ && textFailRetry_->IsVisible() && textFailAdvice_ &&
         textFailAdvice_->IsVisible() && imgWarning_ && imgWarning_->IsVisible();
}

void InstallUIMainWnd::OnStartAppClick() {
  CSingleUserLog& log = UserLog();
  if (FailurePageShown()) {
    LOG(INFO) << " User click try again button to retry";
    log.AddUserLog("Download", "8-1.ClickTryAgain", RetryLabel().c_str());
    log.AddUserLog_funnel("CoreFuncEvent", "Downloading", 0, "Download", "CoreFuncStart", "null");
    retry_ = true;
    if (auto* bar = ui::As<ui::Progress>(installProgress_)) bar->SetValue(0);
    progressValue_ = 0;
    BeginInstallTask();
    return;
  }
  if (IsExeName(ConfigureText(&CConfigure::Extra_download_url))) {
    StartProduct();
    return;
  }
  // A package that is not installed: show it in its folder.
  platform::ShowItemInFolder(downloadDirectory_ + L"/" + GetPackageFileName(true));
}

void InstallUIMainWnd::StartProduct() {
  if (launched_) return;  // the flow's own click and the user's may meet
  if (FuntionImpl::WillShowNetFrameCheck(GetInstallPath())) gifDuration_ = 0;
  CSingleUserLog& log = UserLog();
  log.AddUserLog("Download", "7.ProgramLaunch", "", gifDuration_ == 0);
  log.AddUserLog_funnel("CoreFuncEvent", "Starting", 0, "Download", "CoreFuncStart", "null");
  log.AddUserLog_funnel("CoreFuncEvent", "Starting", 1, "Download", "ProgramLaunch", "null");
  LaunchProduct();
}

void InstallUIMainWnd::LaunchProduct() {
  launched_ = true;
  const std::wstring command = L"\"" + GetInstalledExePath() + L"\"";
  CSingleUserLog& log = UserLog();
  log.AddUserLog("Download", "9.StartWindow", std::to_string(gifDuration_).c_str(), gifDuration_ == 0);
  log.AddUserLog_funnel("CoreFuncEvent", "Starting", 2, "Download", "StartWindow", "null");
  log.AddUserLog_funnel("CoreFuncEvent", "Starting", 0, "Download", "CoreFuncEnd", "null");
  // The launch window starts the product itself; without a duration, or
  // when it cannot be made, the product starts directly.
  CAlientWnd launchWindow(adminFlag_, command, softwareName_, gifDuration_, languageIndex_);
  if (gifDuration_ > 0) ShowWindow(false);
  if (gifDuration_ <= 0 || !launchWindow.Run()) {
    if (FuntionImpl::StartTargetMainExe(command, adminFlag_) != 0) {
      log.AddUserLog("Other", "FlowError", "DL019");
      CAlientWnd::ShowStartHint(languageIndex_);
    }
  }
  PostMessage(ui::WM_CLOSE);
}

void InstallUIMainWnd::OnItemSelect(ui::Notify& msg) {
  if (msg.sender != languageCombox_ || !languageCombox_) return;
  const int selected = languageCombox_->GetCurSel();
  if (selected < 0) return;
  languageIndex_ = selected;
  ApplyLanguage();
}

// Each pane control toggles by its own flag, so after the other was used a
// click may switch the page instead of collapsing.
void InstallUIMainWnd::TogglePane(int page, bool& openedHere) {
  if (!setLayout_) return;
  if (openedHere && setLayout_->GetCurSel() == page) {
    SetWindowCollapsed(true);
    openedHere = false;
    return;
  }
  setLayout_->SelectItem(page);
  if (page == kLicensePane) FitLicenseText();
  SetWindowCollapsed(false);
  openedHere = true;
}

std::wstring InstallUIMainWnd::AdviceUrl() {
  if (!adviceUrl_.empty()) return adviceUrl_;
  const std::lock_guard<std::mutex> guard(configureLock_);
  const int type = configure_->Downloader_type;
  for (const std::wstring& url : configure_->downloadUrls) {
    if (url.empty()) continue;
    if ((type == 1 || type == 3) && !isCdnUrl(url)) return url;
    if (type == 2 && isCdnUrl(url)) return url;
  }
  return {};
}

void InstallUIMainWnd::OpenAdviceUrl() {
  UserLog().AddUserLog("Download", "8-2.ClickInstallLink", RetryLabel().c_str());
  std::wstring url = AdviceUrl();
  if (url.empty()) return;
  // The package URL comes from the update server; the desktop would open
  // any other scheme (a local file, a share) as readily as a web page.
  if (!IsWebUrl(platform::ToUtf8(url))) {
    LOG(INFO) << " Advice Url refused, not http(s): " << ForLog(url);
    return;
  }
  if (clickId_) {
    const std::wstring self = platform::GetExecutablePath();
    const std::wstring name = self.substr(self.find_last_of(L'/') + 1);
    const std::size_t underscore = name.rfind(L'_');
    if (underscore != std::wstring::npos) {
      const std::size_t dot = name.rfind(L'.');
      const std::size_t end = dot == std::wstring::npos || dot < underscore ? name.size() : dot;
      url += L"?rnclid=" + name.substr(underscore + 1, end - underscore - 1) + L"&package=" + name;
    }
  }
  LOG(INFO) << " Open Advice Url: " << ForLog(url);
  platform::OpenWithDefaultHandler(url);
}

void InstallUIMainWnd::OnCloseRequest() {
  if (closeMessageType_ == kCloseWithoutAsking) {
    ShowWindow(false);
    Close();
    return;
  }
  if (ShowMessageBox(static_cast<EnumMsgType>(closeMessageType_)) != 1) return;
  // Confirmed: the running attempt stops here, whatever phase it is in.
  CancelAttempt();
  Close();
}

void InstallUIMainWnd::OnKeyDown(unsigned key) {
  if (key == ui::Key::kEscape) OnCloseRequest();
}

std::pair<std::string, std::string> InstallUIMainWnd::CloseStage() {
  const int main = mainTabLayout_ ? mainTabLayout_->GetCurSel() : -1;
  const int page = pageLayout_ ? pageLayout_->GetCurSel() : -1;
  if (main == 1) {
    const int value = progressValue_;
    if (value < 85) return {"close02", "Downloading"};
    if (value <= 90) return {"close04", "Md5Check"};
    return {"close03", "Installing"};
  }
  if (main == 0 && page == 0) return {"close01", "BeforeDownload"};
  if (main == 0 && page == 1) {
    if (textFailRetry_ && textFailRetry_->IsVisible()) return {"close05", "Installing"};
    if (launched_) return {"close07", "Starting"};
    return {"close06", "Installing"};
  }
  return {};
}

void InstallUIMainWnd::OnDestroyWindow() {
  // Whatever closed the window, the attempt must not go on without it.
  CancelAttempt();
  closeStage_ = CloseStage();
}

// The close report goes out at once, which may take a while against a slow
// collector: by now the window is off the screen, not frozen on it.
void InstallUIMainWnd::OnFinalMessage() {
  activationListener_.reset();
  const auto& [stage, phase] = closeStage_;
  CSingleUserLog& log = UserLog();
  const std::wstring logPath = log.installLogPath();
  const std::wstring logName = logPath.substr(logPath.find_last_of(L'/') + 1);
  // The "-close" run uploads the log; its command line is cut at fixed places.
  // Without a stage it would be no "-close" run but a second stub.
  if (log.downloaderConfig == 2 && !stage.empty() && !logName.empty()) {
    platform::StartProcess({platform::GetExecutablePath(), L"-" + platform::FromUtf8(stage), logName},
                           L"");
  }
  log.AddUserLog("CrashRate", "Close", stage.c_str(), true);
  log.AddUserLog_funnel("Keypoint", phase, 0, "CorePublicModule", "Close", "null", true);
  ui::PostQuitMessage(0);
}
