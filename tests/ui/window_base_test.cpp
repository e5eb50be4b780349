/*
 * Tests WindowBase's lifecycle in headless mode against the test skin, which is installed as the
 * resource package once per suite. TestWindow records every message its HandleMessage sees, with
 * the wparam and the receiving thread. It also records notification types, click senders, and
 * calls to InitWindow and OnFinalMessage. keep_open makes it swallow WM_CLOSE. Tests create a
 * window, then post messages, set timers or close it, pumping the queue with PumpUntil or
 * PumpPendingMessages so that delivery happens on the test thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/ui/test_support.h"
#include "fixtures/pump_until.h"
#include "ui/message_loop.h"
#include "ui/messages.h"
#include "ui/resources.h"
#include "ui/window_base.h"

namespace {

using namespace std::chrono_literals;

struct Delivery {
  unsigned msg;
  std::uintptr_t wparam;
  std::thread::id thread;
};

class TestWindow : public ui::WindowBase {
 public:
  // The skin file is looked up in the "skin" folder returned by GetSkinFolder; a missing name
  // makes creation fail.
  explicit TestWindow(std::wstring skin_file = L"main.xml") : skin_file_(std::move(skin_file)) {}

  std::vector<Delivery> deliveries;
  std::vector<std::string> notifications;
  std::vector<std::wstring> clicks;
  int init_calls = 0;
  int final_calls = 0;
  bool keep_open = false;

  // Counts recorded deliveries of one message id.
  int Count(unsigned msg) const {
    int n = 0;
    for (const Delivery& d : deliveries) n += d.msg == msg ? 1 : 0;
    return n;
  }

 protected:
  std::wstring GetWindowClassName() const override { return L"TestWindow"; }
  std::wstring GetSkinFolder() const override { return L"skin"; }
  std::wstring GetSkinFile() const override { return skin_file_; }
  void InitWindow() override { ++init_calls; }
  void OnClick(ui::Notify& msg) override { clicks.push_back(msg.sender->GetName()); }
  // Records the notification and then forwards it, so the base class's handling, including routing
  // clicks to OnClick, still runs.
  void Notify(ui::Notify& msg) override {
    notifications.push_back(msg.type);
    WindowBase::Notify(msg);
  }
  std::intptr_t HandleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam,
                              bool& handled) override {
    // The message is recorded before anything else, so a swallowed WM_CLOSE still appears in
    // deliveries.
    deliveries.push_back({msg, wparam, std::this_thread::get_id()});
    if (msg == ui::WM_CLOSE && keep_open) {
      // Marking it handled keeps the base class from destroying the window.
      handled = true;
      return 0;
    }
    return WindowBase::HandleMessage(msg, wparam, lparam, handled);
  }
  void OnFinalMessage() override { ++final_calls; }

 private:
  std::wstring skin_file_;
};

class WindowBaseTest : public ::testing::Test {
 protected:
  // Set once for the whole suite; tests that clear the package must restore it.
  static void SetUpTestSuite() { ui::SetResourcePackage(ui_test::TestSkin(), "test skin"); }
  static void TearDownTestSuite() { ui::SetResourcePackage(nullptr); }

};

TEST_F(WindowBaseTest, CreateHeadlessBuildsTheSkinAndInitializes) {
  TestWindow window;
  EXPECT_FALSE(window.IsWindow());
  ASSERT_TRUE(window.CreateHeadless());
  EXPECT_TRUE(window.IsWindow());
  EXPECT_TRUE(window.IsHeadless());
  EXPECT_EQ(window.init_calls, 1);
  EXPECT_EQ(window.notifications, (std::vector<std::string>{"windowinit"}));
  // main.xml gives a 400×300 client area, and the headless window sits at the origin.
  EXPECT_EQ(window.GetPaintManager().GetClientSize(), (ui::Size{400, 300}));
  EXPECT_EQ(window.GetWindowRect(), (ui::Rect{0, 0, 400, 300}));
  EXPECT_NE(window.GetPaintManager().FindControl(L"install_btn"), nullptr);
  EXPECT_FALSE(window.CreateHeadless()) << "already created";
  EXPECT_FALSE(window.IsWindowVisible());
  window.ShowWindow();
  EXPECT_TRUE(window.IsWindowVisible());
  window.ShowWindow(false);
  EXPECT_FALSE(window.IsWindowVisible());

  // The arguments are x, y, width, height, so the rect's right edge is 10 + 300. The root is
  // resized to the new client area at (0, 0).
  window.MoveWindow(10, 20, 300, 200);
  EXPECT_EQ(window.GetWindowRect(), (ui::Rect{10, 20, 310, 220}));
  EXPECT_EQ(window.GetPaintManager().GetRoot()->GetPos(), (ui::Rect{0, 0, 300, 200}));
}

TEST_F(WindowBaseTest, CreateFailsWithoutASkin) {
  TestWindow missing(L"nope.xml");
  EXPECT_FALSE(missing.CreateHeadless());
  EXPECT_FALSE(missing.IsWindow());
  // Without a resource package, Create fails. The package is restored so that later tests in the
  // suite still have a skin.
  ui::SetResourcePackage(nullptr);
  TestWindow no_package;
  EXPECT_FALSE(no_package.Create(nullptr, L"t", 0, 0, 0, 0));
  ui::SetResourcePackage(ui_test::TestSkin());
}

TEST_F(WindowBaseTest, ClicksAreRoutedToOnClick) {
  TestWindow window;
  ASSERT_TRUE(window.CreateHeadless());
  ui::PaintManager& m = window.GetPaintManager();
  const ui::Rect r = m.FindControl(L"install_btn")->GetPos();
  // A press and release at the same point inside the button make a click.
  m.OnMouseDown(r.left + 2, r.top + 2);
  m.OnMouseUp(r.left + 2, r.top + 2);
  EXPECT_EQ(window.clicks, (std::vector<std::wstring>{L"install_btn"}));
}

TEST_F(WindowBaseTest, PostedMessagesArriveOnTheUiThread) {
  TestWindow window;
  ASSERT_TRUE(window.CreateHeadless());
  // Posting from a second thread; the test thread's pump performs the delivery.
  std::thread worker([&] {
    for (unsigned i = 0; i < 10; ++i) EXPECT_TRUE(window.PostMessage(ui::WM_USER + 1, i));
  });
  worker.join();
  ASSERT_TRUE(test::PumpUntil([&] { return window.Count(ui::WM_USER + 1) == 10; }, 2s));
  for (unsigned i = 0; i < 10; ++i) {
    // Indexing deliveries directly relies on these ten posts being the first messages recorded.
    EXPECT_EQ(window.deliveries[i].wparam, i) << "in posting order";
    EXPECT_EQ(window.deliveries[i].thread, std::this_thread::get_id());
  }
}

TEST_F(WindowBaseTest, TimersFireUntilKilled) {
  TestWindow window;
  ASSERT_TRUE(window.CreateHeadless());
  // Timer id 7 with a 5 ms period. The first recorded delivery is expected to be its tick.
  ASSERT_TRUE(window.SetTimer(7, 5));
  ASSERT_TRUE(test::PumpUntil([&] { return window.Count(ui::WM_TIMER) >= 2; }, 2s));
  EXPECT_EQ(window.deliveries.front().wparam, 7u);
  EXPECT_TRUE(window.KillTimer(7));
  // A second kill fails because the id is already gone.
  EXPECT_FALSE(window.KillTimer(7));
  const int fired = window.Count(ui::WM_TIMER);
  // Waiting 30 ms covers six periods; pumping then must add no ticks.
  std::this_thread::sleep_for(30ms);
  ui::PumpPendingMessages();
  EXPECT_EQ(window.Count(ui::WM_TIMER), fired);
}

TEST_F(WindowBaseTest, CloseDestroysUnlessHandled) {
  TestWindow window;
  ASSERT_TRUE(window.CreateHeadless());
  window.keep_open = true;
  // The swallowed close leaves the window alive and OnFinalMessage uncalled.
  window.Close(3);
  EXPECT_TRUE(window.IsWindow());
  EXPECT_EQ(window.final_calls, 0);

  window.keep_open = false;
  // A 1 ms timer is active when the window is destroyed, so the test can check that destruction
  // stops it.
  ASSERT_TRUE(window.SetTimer(1, 1));
  window.Close(4);
  EXPECT_FALSE(window.IsWindow());
  EXPECT_EQ(window.final_calls, 1);
  EXPECT_EQ(window.Count(ui::WM_DESTROY), 1);
  // Index 0 is the swallowed WM_CLOSE carrying 3, so index 1 is the second WM_CLOSE, which carries
  // 4.
  EXPECT_EQ(window.deliveries[1].wparam, 4u) << "the code travels in wparam";
  window.Close();
  EXPECT_EQ(window.final_calls, 1) << "closing twice does nothing";
  // A destroyed window accepts no new timers.
  EXPECT_FALSE(window.SetTimer(1, 1));
  const size_t seen = window.deliveries.size();
  std::this_thread::sleep_for(10ms);
  ui::PumpPendingMessages();
  EXPECT_EQ(window.deliveries.size(), seen) << "no timer after destruction";
}

TEST_F(WindowBaseTest, MessagesToADestroyedWindowAreDropped) {
  TestWindow window;
  ASSERT_TRUE(window.CreateHeadless());
  // This message is queued while the window is alive. Once the window is closed it must not be
  // delivered, and new posts are refused.
  ASSERT_TRUE(window.PostMessage(ui::WM_USER));
  window.Close();
  EXPECT_FALSE(window.PostMessage(ui::WM_USER));
  ui::PumpPendingMessages();
  EXPECT_EQ(window.Count(ui::WM_USER), 0);

  // The object itself may go away with messages still queued.
  auto doomed = std::make_unique<TestWindow>();
  ASSERT_TRUE(doomed->CreateHeadless());
  ASSERT_TRUE(doomed->PostMessage(ui::WM_USER));
  ASSERT_TRUE(doomed->SetTimer(2, 0));
  doomed.reset();
  ui::PumpPendingMessages();
}

TEST_F(WindowBaseTest, RunMessageLoopEndsWithThePostedCode) {
  // The quit arrives from another thread 20 ms after the loop starts, and the loop returns its
  // code.
  std::thread quitter([] {
    std::this_thread::sleep_for(20ms);
    ui::PostQuitMessage(42);
  });
  EXPECT_EQ(ui::RunMessageLoop(), 42);
  quitter.join();
  // A quit posted before the loop starts still ends the next loop with its code.
  ui::PostQuitMessage(5);  // before the loop runs
  EXPECT_EQ(ui::RunMessageLoop(), 5);
}

}  // namespace
