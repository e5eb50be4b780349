// Main window: the install flow's messages, the window timers and the
// failure page. Everything here runs on the UI thread.
#include <easylogging++.h>

#include "Common/install_messages.h"
#include "Common/install_ui_mainwnd.h"
#include "Common/message_box_wnd.h"
#include "Common/slide_show.h"
#include "Common/window_timers.h"
#include "download/error_code.h"
#include "platform/taskbar_progress.h"
#include "system/settings_file.h"
#include "telemetry/SingleUserLog.h"
#include "ui/tab_layout.h"

namespace {

// The tab that EndAttemptOnPage0 returns to.
constexpr int kSettingsPage = 0;
// From 85 the verify timer adds one point per tick up to 90, which takes at most 10 s.
constexpr unsigned kVerifyTickMs = 2000;
// From 90 the install timer adds one point per tick up to 99 while the installer runs.
constexpr unsigned kInstallTickMs = 5000;
// After the installer ends, this faster tick climbs to the end.
constexpr unsigned kLastTickMs = 500;
// Delay before auto-run clicks the retry button.
constexpr unsigned kAutoRetryMs = 1000;

}  // namespace

int InstallUIMainWnd::ShowMessageBox(EnumMsgType type, const wchar_t* describeText) {
  LOG(INFO) << " ShowMsgBox: " << static_cast<int>(type);
  // Deletes itself with its window.
  auto* box = new MessageBoxWnd(type, languageIndex_, describeText);
  return box->ShowModal(this);
}

std::intptr_t InstallUIMainWnd::HandleMessage(unsigned msg, std::uintptr_t wparam,
                                              std::intptr_t lparam, bool& handled) {
  // Timer messages go to OnTimer and never reach the base class.
  if (msg == ui::WM_TIMER) {
    OnTimer(msg, wparam, lparam);
    handled = true;
    return 0;
  }
  if (msg == ui::WM_DESTROY) {
    // Not marked handled, so WM_DESTROY also reaches the base class below.
    OnDestroyWindow();
  } else if (msg == kMsgActivateInstance) {
    LOG(INFO) << " Brought to the front by a second start";
    BringToFront();
    handled = true;
    return 0;
  } else if (msg == kMsgSetProgress) {
    SetProgress(static_cast<int>(wparam));
    handled = true;
    return 0;
  } else if (msg == kMsgDownloadStalled) {
    ShowDownloadStall(static_cast<int>(wparam), static_cast<std::uint64_t>(lparam));
    handled = true;
    return 0;
  } else if (msg == kMsgFlowStartClick) {
    ClickOn(startApp_);
    handled = true;
    return 0;
  } else if (HandleFlowMessage(msg, wparam)) {
    handled = true;
    return 0;
  }
  // Anything unrecognised, including WM_DESTROY, falls through to the base window.
  return ui::WindowBase::HandleMessage(msg, wparam, lparam, handled);
}

// Returns false for any other message, so HandleMessage hands it to the base class.
bool InstallUIMainWnd::HandleFlowMessage(unsigned msg, std::uintptr_t wparam) {
  CSingleUserLog& log = CSingleUserLog::GetInstance();
  switch (msg) {
    case WM_DELETE_PACKAGE:
      clearAppData();
      return true;
    case WM_DOWNLOAD_FAILED: {
      SetTaskbarState(platform::TaskbarProgressState::Error);
      // Later checks override earlier ones. 11 gives the time-out box and also calls
      // addRequestTimes; any code without a match, such as 14, gives MsgUrlFail.
      EnumMsgType box = MsgUrlFail;
      if (wparam == 9) box = MsgInternetFail;
      if (wparam == 10 || wparam == 11) box = MsgInternetTimeout;
      if (wparam == kNoFreeSpace) box = MsgNoEnoughSpace;
      if (wparam == 11) addRequestTimes();
      StopProgressTimers();
      // Modal, so the close button and the failure page change only after the box returns.
      ShowMessageBox(box);
      if (closebtn_) closebtn_->SetEnabled(true);
      log.AddUserLog("Download", "8.DownFail", RetryLabel().c_str());
      ShowFailurePage();
      EndAttemptOnPage0();
      return true;
    }
    case WM_PACKAGE_READY:
      // A package that is only downloaded jumps to 100 with no verify or install phase.
      SetProgress(100);
      WriteProductLanguage();
      if (closebtn_) closebtn_->SetEnabled(true);
      EndAttemptOnPage0();
      return true;
    case WM_DOWNLOAD_COMPLETE:
      SetProgress(85);
      SetTimer(TIMER_VERIFYPROGRESS_ID, kVerifyTickMs);
      return true;
    case WM_INSTALL_STARTED:
      // The verify creep stops at 90 whether or not it got there.
      KillTimer(TIMER_VERIFYPROGRESS_ID);
      SetProgress(90);
      SetTimer(TIMER_INSTALLPROGRESS_ID, kInstallTickMs);
      return true;
    case WM_INSTALL_TIMEOUT:
      StopProgressTimers();
      ShowFailurePage();
      SetTaskbarState(platform::TaskbarProgressState::Error);
      ShowMessageBox(MsgInstallRunTimeOut);
      EndAttemptOnPage0();
      return true;
    // The bar is left alone here; it has already reached its end before FinishInstallation posts
    // this message.
    case WM_INSTALL_FINISHED:
      if (closebtn_) closebtn_->SetEnabled(true);
      EndAttemptOnPage0();
      if (startApp_) startApp_->SetVisible(true);
      // The page says that it worked, and where the product starts later.
      for (ui::Control* shown : {finishLabel_, textStartShortcut_}) {
        if (shown) shown->SetVisible(true);
      }
      SetTaskbarState(platform::TaskbarProgressState::NoProgress);
      return true;
    case WM_VERIFY_FAILED:
      StopProgressTimers();
      SetTaskbarState(platform::TaskbarProgressState::Error);
      ShowMessageBox(MsgMD5Fail);
      if (closebtn_) closebtn_->SetEnabled(true);
      ShowFailurePage();
      EndAttemptOnPage0();
      return true;
    default:
      return false;
  }
}

// A failed attempt's bar stays where it was: a creeping bar behind a failure
// box would say the opposite, and a timer left over must not finish the
// next attempt's display.
void InstallUIMainWnd::StopProgressTimers() {
  // Slide timers are not included; EndAttemptOnPage0 stops them.
  for (unsigned timer : {TIMER_FIRSTPROGRESS_ID, TIMER_VERIFYPROGRESS_ID, TIMER_INSTALLPROGRESS_ID,
                         TIMER_ATLASTPROGRESS_ID}) {
    KillTimer(timer);
  }
}

// Every terminal message leaves the progress page for the finish area; from
// then on closing needs no confirmation.
void InstallUIMainWnd::EndAttemptOnPage0() {
  KillTimer(TIMER_SLIDE_ID);
  KillTimer(TIMER_SLIDE_STEP_ID);
  if (mainTabLayout_) mainTabLayout_->SelectItem(kSettingsPage);
  // From here, closing the window asks nothing.
  closeMessageType_ = kCloseWithoutAsking;
}

void InstallUIMainWnd::ShowFailurePage() {
  for (ui::Control* shown : {textFailRetry_, textFailAdvice_, imgWarning_}) {
    if (shown) shown->SetVisible(true);
  }
  if (startApp_) {
    startApp_->SetEnabled(true);
    // The start button becomes the retry button in the current language.
    startApp_->SetText(GetLanguageText(L"install_page", L"retry_btn", languageIndex_));
    startApp_->SetVisible(true);
  }
  if (textStartShortcut_) textStartShortcut_->SetVisible(false);
  // Under auto-run, the auto-retry timer clicks this button after kAutoRetryMs.
  if (FuntionImpl::AutoRun()) SetTimer(TIMER_AUTORETRY_ID, kAutoRetryMs);
}

int InstallUIMainWnd::OnTimer(unsigned, std::uintptr_t timerId, std::intptr_t) {
  // Computed once from the current value, before any timer acts on it.
  const int next = progressValue_ + 1;
  switch (timerId) {
    case TIMER_FIRSTPROGRESS_ID:
      // Before the first byte the bar stays at 0 %: a server that answers
      // nothing, or 404, has not begun the download.
      if (!bytesArrived_ && progressValue_ == 0) break;
      KillTimer(TIMER_FIRSTPROGRESS_ID);
      SetProgress(1);
      break;
    case TIMER_VERIFYPROGRESS_ID:
      // Stops when verification ends or when the creep would pass 90, so 85 reaches 90 in five
      // ticks at most.
      if (md5PhaseDone_ == 1 || next > 90) {
        KillTimer(TIMER_VERIFYPROGRESS_ID);
      } else {
        SetProgress(next);
      }
      break;
    case TIMER_INSTALLPROGRESS_ID:
      LOG(INFO) << " TIMER_INSTALLPROGRESS_ID: " << (installerDone_ ? 1 : 0) << ", " << next;
      if (!installerDone_) {
        if (next > 99) {
          KillTimer(TIMER_INSTALLPROGRESS_ID);
        } else {
          SetProgress(next);
        }
      } else {
        KillTimer(TIMER_INSTALLPROGRESS_ID);
        // A bar at 98 or more finishes at once; otherwise the faster timer climbs, for example
        // from 94 to 99 in 500 ms steps.
        if (next >= 99) {
          if (progressFinish100_) progressFinish100_->Set();
        } else {
          SetTimer(TIMER_ATLASTPROGRESS_ID, kLastTickMs);
        }
      }
      break;
    case TIMER_ATLASTPROGRESS_ID:
      LOG(INFO) << " TIMER_ATLASTPROGRESS_ID: " << (installerDone_ ? 1 : 0) << ", " << next;
      // The event is set when the bar reads 99, because next is then 100; the bar itself is not
      // drawn at 100 here.
      if (next >= 100) {
        KillTimer(TIMER_ATLASTPROGRESS_ID);
        if (progressFinish100_) progressFinish100_->Set();
      } else {
        SetProgress(next);
      }
      break;
    case TIMER_SLIDE_ID:
      NextSlide();
      break;
    case TIMER_SLIDE_STEP_ID:
      // Stops once there is no slide show, a step fails, or the slide has stopped moving.
      if (!slideShow_ || !slideShow_->Step() || !slideShow_->Moving()) KillTimer(TIMER_SLIDE_STEP_ID);
      break;
    case TIMER_AUTOINSTALL_ID:
    case TIMER_AUTORETRY_ID: {
      // Killed first, so each of these timers acts only once; it is ignored if auto-run is off by
      // then.
      KillTimer(static_cast<unsigned>(timerId));
      if (!FuntionImpl::AutoRun()) break;
      ClickOn(timerId == TIMER_AUTOINSTALL_ID ? installBtn_ : startApp_);
      break;
    }
    default:
      break;
  }
  return 0;
}

// Exactly as if the user had clicked `control`.
void InstallUIMainWnd::ClickOn(ui::Control* control) {
  // The click goes straight to OnClick and bypasses the control's own event path.
  ui::Notify click;
  click.type = "click";
  click.sender = control;
  OnClick(click);
}

void InstallUIMainWnd::SetTaskbarState(platform::TaskbarProgressState state) {
  // Does nothing when there is no taskbar progress object.
  if (taskbar_) taskbar_->SetProgressState(state);
}
