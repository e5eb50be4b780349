#pragma once
// The main window as the flow tests drive it: headless, and keeping every
// message of the install flow (2943 to 2950) it handled, with the
// progress bar's value at that moment.

#include <cstdint>
#include <string>
#include <vector>

#include "Common/install_messages.h"
#include "Common/install_ui_mainwnd.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"

namespace flowtest {

struct FlowMessage {
  unsigned msg;
  std::uintptr_t wparam;
  int bar;  // the progress bar's value when the message arrived
};

// A stall the flow told the window of, and the install label after it.
struct StallShown {
  std::uintptr_t round;
  std::intptr_t stalledSince;
  std::wstring label;
};

class FlowWindow : public InstallUIMainWnd {
 public:
  FlowWindow() : InstallUIMainWnd(L"CV_UI_Frame_flowtest") {}

  // UI thread only.
  const std::vector<FlowMessage>& flowMessages() const { return flowMessages_; }
  const std::vector<StallShown>& stallsShown() const { return stallsShown_; }
  int Bar() {
    auto* bar = ui::As<ui::Progress>(GetPaintManager().FindControl(L"install_progress"));
    return bar ? bar->GetValue() : -1;
  }

 protected:
  std::intptr_t HandleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam,
                              bool& handled) override {
    if (msg >= WM_DELETE_PACKAGE && msg <= WM_VERIFY_FAILED) {
      flowMessages_.push_back({msg, wparam, Bar()});
    }
    const std::intptr_t result = InstallUIMainWnd::HandleMessage(msg, wparam, lparam, handled);
    if (msg == kMsgDownloadStalled) {
      stallsShown_.push_back(
          {wparam, lparam, GetPaintManager().FindControl(L"install_label")->GetText()});
    }
    return result;
  }

 private:
  std::vector<FlowMessage> flowMessages_;
  std::vector<StallShown> stallsShown_;
};

}  // namespace flowtest
