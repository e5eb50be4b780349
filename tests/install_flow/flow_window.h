#pragma once
// The main window as the flow tests drive it: headless, and keeping every
// message of the install flow (2943 to 2950) it handled, with the
// progress bar's value at that moment.

#include <cstdint>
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

class FlowWindow : public InstallUIMainWnd {
 public:
  FlowWindow() : InstallUIMainWnd(L"CV_UI_Frame_flowtest") {}

  // UI thread only.
  const std::vector<FlowMessage>& flowMessages() const { return flowMessages_; }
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
    return InstallUIMainWnd::HandleMessage(msg, wparam, lparam, handled);
  }

 private:
  std::vector<FlowMessage> flowMessages_;
};

}  // namespace flowtest
