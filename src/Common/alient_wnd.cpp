#include "Common/alient_wnd.h"

#include <easylogging++.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include "Common/language_file.h"
#include "platform/utf8.h"
#include "system/process_control.h"
#include "telemetry/SingleUserLog.h"
#include "ui/control.h"
#include "ui/markup.h"
#include "ui/messages.h"
#include "ui/paint_manager.h"
#include "ui/plain_message.h"

namespace {

// Posted by the starting thread: the product did not start.
constexpr unsigned WM_LAUNCH_FAILED = ui::WM_USER + 0x60;

// Process-wide, so that a second window goes on where the first stopped.
std::atomic<int> g_frameStep{0};

}  // namespace

CAlientWnd::CAlientWnd(int adminFlag, std::wstring command, std::wstring softwareName,
                       int durationSeconds, int languageIndex)
    : adminFlag_(adminFlag),
      command_(std::move(command)),
      softwareName_(std::move(softwareName)),
      durationSeconds_(durationSeconds),
      languageIndex_(languageIndex) {}

CAlientWnd::~CAlientWnd() { StopStarter(); }

bool CAlientWnd::Run() {
  if (!Create(nullptr, softwareName_, 0, 0, 600, 400)) {
    LOG(INFO) << " The launch window cannot be created";
    return false;
  }
  WindowBase::ShowModal(nullptr);
  StopStarter();
  return true;
}

std::wstring CAlientWnd::FrameImage(int step) {
  wchar_t name[32];
  std::swprintf(name, sizeof name / sizeof name[0], L"skin/gif/bg%02d.png", step % kFrameCount);
  return name;
}

void CAlientWnd::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  foreImage_ = pm.FindControl(L"foreImage");
  version_ = pm.FindControl(L"version");
  // In the task bar for a moment: the product's icon, as the main window's.
  SetIcon(L"skin/icon.png");
  SetTimer(TIMER_FRAME_ID, kFrameIntervalMs);
  starter_ = std::thread([this] { StartProduct(); });
}

std::intptr_t CAlientWnd::HandleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam,
                                        bool& handled) {
  if (msg == ui::WM_TIMER && wparam == TIMER_FRAME_ID) {
    ShowNextFrame();
    handled = true;
    return 0;
  }
  if (msg == WM_LAUNCH_FAILED) {
    ShowStartHint(languageIndex_);
    Close();
    handled = true;
    return 0;
  }
  return WindowBase::HandleMessage(msg, wparam, lparam, handled);
}

void CAlientWnd::ShowNextFrame() {
  if (foreImage_) foreImage_->SetBkImage(FrameImage(g_frameStep++));
}

void CAlientWnd::StartProduct() {
  if (FuntionImpl::StartTargetMainExe(command_, adminFlag_) != 0) {
    CSingleUserLog::GetInstance().AddUserLog("Other", "FlowError", "DL019");
    PostMessage(WM_LAUNCH_FAILED);
    return;
  }
  {
    // A close or the end of the process must not wait the duration out.
    std::unique_lock<std::mutex> lock(stopLock_);
    stopChanged_.wait_for(lock, std::chrono::seconds(durationSeconds_), [this] { return stopping_; });
  }
  PostMessage(ui::WM_CLOSE);
}

void CAlientWnd::ShowStartHint(int languageIndex) {
  // The language text carries the skinned box's inline markup; the plain
  // box shows text only.
  const std::wstring text =
      GetLanguageText(L"message_page", L"ClickShortcutToLaunchText", languageIndex);
  ui::ShowPlainMessage(L"", platform::FromUtf8(ui::ParseMarkup(text).text));
}

void CAlientWnd::StopStarter() {
  {
    const std::lock_guard<std::mutex> guard(stopLock_);
    stopping_ = true;
  }
  stopChanged_.notify_all();
  if (starter_.joinable()) starter_.join();
}
