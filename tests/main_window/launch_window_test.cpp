// The launch window: its turning frames, and how Start closes the installer
// with it or without it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Common/alient_wnd.h"
#include "Common/install_messages.h"
#include "main_window/main_window_fixture.h"
#include "platform/utf8.h"
#include "ui/control.h"
#include "ui/messages.h"
#include "ui/paint_manager.h"
#include "ui/ui_tasks.h"

namespace {

using test::MainWindowHandlers;
using Clock = std::chrono::steady_clock;

// The window with its ticks deliverable by hand.
class TickedLaunchWindow : public CAlientWnd {
 public:
  using CAlientWnd::CAlientWnd;
  std::wstring Tick() {
    bool handled = false;
    HandleMessage(ui::WM_TIMER, TIMER_FRAME_ID, 0, handled);
    return GetPaintManager().FindControl(L"foreImage")->GetBkImage();
  }
};

class LaunchWindow : public MainWindowHandlers {
 protected:
  // An installed product that leaves a mark when it runs.
  void InstallProduct() {
    const std::string folder = platform::ToUtf8(peer_.installPath());
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/product";
    test::WriteFile(program, "#!/bin/sh\necho started > '" + started_ + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    window_.configure()->Process_name = L"product";
  }
  // Start on the finished page; true when the main window closed.
  // `meanwhile` runs in the first turn of the loop after the click.
  bool ClickStart(std::function<void()> meanwhile = {}) {
    ShowProgressPage();
    Deliver(WM_INSTALL_FINISHED);
    ClearEvents();
    if (meanwhile) ui::PostUiTask(std::move(meanwhile));
    Click(L"start_app");
    return PumpUntil([this] { return !window_.IsWindow(); });
  }

  const std::string started_ = tmp_.File("started");
};

// Each tick shows the next of the 21 frames, the last followed by the first.
TEST_F(LaunchWindow, TicksTurnThroughTheFramesInOrder) {
  TickedLaunchWindow launch(0, L"\"/nonexistent/product\"", L"Product", 60, 0);
  std::vector<std::wstring> shown;
  ui::PostUiTask([&] {
    launch.KillTimer(CAlientWnd::TIMER_FRAME_ID);
    for (int i = 0; i < 2 * CAlientWnd::kFrameCount; ++i) shown.push_back(launch.Tick());
  });
  testing::internal::CaptureStderr();
  ASSERT_TRUE(launch.Run());
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(shown.size(), 42u);
  // The step is process-wide: find bg00, then the 21 frames follow in order.
  std::size_t first = 0;
  while (shown[first] != L"skin/gif/bg00.png") ++first;
  ASSERT_LT(first, 21u);
  for (int i = 0; i <= 20; ++i) {
    wchar_t name[32];
    std::swprintf(name, 32, L"skin/gif/bg%02d.png", i);
    EXPECT_EQ(shown[first + i], name);
  }
}

// A product that starts: the main window gives way to the launch window,
// which stays the duration, then the installer closes.
TEST_F(LaunchWindow, AStartedProductKeepsTheWindowForTheDuration) {
  InstallProduct();
  peer_.SetGifDuration(1);
  window_.ShowWindow(true);
  ASSERT_TRUE(window_.IsWindowVisible());
  std::optional<bool> mainShownMeanwhile;
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(ClickStart([&] { mainShownMeanwhile = window_.IsWindowVisible(); }));
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(mainShownMeanwhile, std::optional<bool>(false));
  EXPECT_TRUE(PumpUntil([this] { return std::filesystem::exists(started_); }));
  const std::vector<test::Ga4Event> events = Events();
  EXPECT_EQ(CountEvents(events, "9.StartWindow", "1"), 1u);
  EXPECT_EQ(CountEvents(events, "FlowError"), 0u);
  EXPECT_EQ(CountEvents(events, "Close", "close07"), 1u);
}

// A product that does not start: the hint, in plain words, and the window
// closes without waiting the duration out.
TEST_F(LaunchWindow, AProductThatFailsShowsThePlainHintAtOnce) {
  peer_.SetGifDuration(60);
  testing::internal::CaptureStderr();
  const Clock::time_point start = Clock::now();
  const bool closed = ClickStart();
  const std::string hint = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(closed);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_NE(hint.find("shortcut"), std::string::npos) << hint;
  EXPECT_EQ(hint.find('{'), std::string::npos) << hint;
  EXPECT_EQ(CountEvents(Events(), "FlowError", "DL019"), 1u);
}

// Without a duration the product starts directly, without the window.
TEST_F(LaunchWindow, NoDurationStartsDirectly) {
  InstallProduct();
  peer_.SetGifDuration(0);
  ASSERT_TRUE(ClickStart());
  EXPECT_TRUE(PumpUntil([this] { return std::filesystem::exists(started_); }));
  const std::vector<test::Ga4Event> events = Events();
  EXPECT_EQ(CountEvents(events, "9.StartWindow", "0"), 1u);
  EXPECT_EQ(CountEvents(events, "FlowError"), 0u);
}

}  // namespace
