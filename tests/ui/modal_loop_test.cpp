// WindowBase::ShowModal without a display: the nested loop, the owner's
// state, quitting, and keys delivered as WM_KEYDOWN.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tests/ui/test_support.h"
#include "ui/keys.h"
#include "ui/message_loop.h"
#include "ui/messages.h"
#include "ui/paint_manager.h"
#include "ui/resources.h"
#include "ui/ui_tasks.h"
#include "ui/window_base.h"

namespace {

using namespace std::chrono_literals;

// Records every message it is given, counts clicks and keys, and can refuse WM_CLOSE or delete
// itself when destroyed; the tests use one as the owner and others as the boxes over it.
class ModalWindow : public ui::WindowBase {
 public:
  // Every message HandleMessage sees, in arrival order, recorded before the base class acts on it,
  // so refused closes are counted too.
  std::vector<unsigned> messages;
  std::vector<unsigned> keys;
  int clicks = 0;
  // While true, WM_CLOSE is swallowed, so Close leaves the window up.
  bool keep_open = false;
  // When set, OnFinalMessage deletes the object, so such a window must come from new and must not
  // be touched afterwards.
  bool delete_on_final = false;

  // Counts how often msg was received; after a refused close and an accepted one, Count(WM_CLOSE)
  // is 2.
  int Count(unsigned msg) const {
    int n = 0;
    for (unsigned m : messages) n += m == msg ? 1 : 0;
    return n;
  }
  // Clicks install_btn as the mouse would.
  void ClickInstall() {
    ui::PaintManager& m = GetPaintManager();
    // Requires the skin to contain install_btn; pressing and releasing 2 pixels inside its
    // top-left corner goes through the same hit testing as a real click.
    const ui::Rect r = m.FindControl(L"install_btn")->GetPos();
    m.OnMouseDown(r.left + 2, r.top + 2);
    m.OnMouseUp(r.left + 2, r.top + 2);
  }

 protected:
  std::wstring GetWindowClassName() const override { return L"ModalWindow"; }
  std::wstring GetSkinFolder() const override { return L"skin"; }
  std::wstring GetSkinFile() const override { return L"main.xml"; }
  void OnClick(ui::Notify&) override { ++clicks; }
  void OnKeyDown(unsigned key) override { keys.push_back(key); }
  std::intptr_t HandleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam,
                              bool& handled) override {
    messages.push_back(msg);
    // Setting handled and returning 0 keeps WindowBase from closing the window.
    if (msg == ui::WM_CLOSE && keep_open) {
      handled = true;
      return 0;
    }
    return WindowBase::HandleMessage(msg, wparam, lparam, handled);
  }
  void OnFinalMessage() override {
    if (delete_on_final) delete this;
  }
};

class ModalLoopTest : public ::testing::Test {
 protected:
  // Every window in the suite takes its skin from this package, which TearDownTestSuite clears
  // again.
  static void SetUpTestSuite() { ui::SetResourcePackage(ui_test::TestSkin(), "test skin"); }
  static void TearDownTestSuite() { ui::SetResourcePackage(nullptr); }

  void SetUp() override { ASSERT_TRUE(owner_.CreateHeadless()); }
  // Removes a poll timer that a failed test left running, then delivers what is still posted so it
  // cannot run in the next test.
  void TearDown() override {
    if (poll_timer_) ui::RemoveUiTimer(poll_timer_);
    ui::PumpPendingMessages();
  }

  // Headless windows have no screen, so the tests play the user: `step`
  // runs every millisecond inside the modal loop until it returns true. A
  // test that never gets there closes `box` with 99 after two seconds.
  void WhileOpen(ui::WindowBase& box, std::function<bool()> step) {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // box is captured by reference, so the timer must be removed before box goes away; the
    // callback does so on success or timeout, and TearDown does so otherwise.
    poll_timer_ = ui::AddUiTimer(1, [this, &box, step = std::move(step), deadline] {
      // Keeps polling while step reports false and the deadline has not passed.
      if (!step() && std::chrono::steady_clock::now() < deadline) return;
      ui::RemoveUiTimer(poll_timer_);
      poll_timer_ = 0;
      // After step returned true the box has normally closed itself; only a box still up past the
      // deadline is closed with 99, which makes the expected code mismatch.
      if (box.IsWindow() && std::chrono::steady_clock::now() >= deadline) box.Close(99);
    });
  }

  // Created headless in SetUp; it owns every box the tests open.
  ModalWindow owner_;
  // 0 while no poll timer is running.
  unsigned poll_timer_ = 0;
};

TEST_F(ModalLoopTest, ReturnsTheCodeOfTheFirstClose) {
  ModalWindow box;
  ASSERT_TRUE(box.Create(&owner_, L"box", 0, 0, 0, 0));
  EXPECT_EQ(box.GetOwner(), &owner_);
  // The first Close(5) is refused, yet its code is the one ShowModal returns; the accepted
  // Close(6) only ends the window.
  box.keep_open = true;
  ui::PostUiTask([&box] {
    box.Close(5);  // kept open
    box.keep_open = false;
    box.Close(6);
  });
  EXPECT_EQ(box.ShowModal(&owner_), 5);
  EXPECT_FALSE(box.IsWindow());
  EXPECT_EQ(box.Count(ui::WM_CLOSE), 2);

  // A window never created fails at once with -1 and leaves the owner enabled.
  ModalWindow never_created;
  EXPECT_EQ(never_created.ShowModal(&owner_), -1);
  EXPECT_TRUE(owner_.IsWindowEnabled());
}

TEST_F(ModalLoopTest, OwnerTakesNoInputWhileTheBoxIsOpen) {
  ModalWindow box;
  ASSERT_TRUE(box.Create(&owner_, L"box", 0, 0, 0, 0));
  bool owner_was_disabled = false;
  ui::PostUiTask([&] {
    // Read inside the modal loop, because the owner is disabled only while the box is shown.
    owner_was_disabled = !owner_.IsWindowEnabled();
    owner_.ClickInstall();
    box.ClickInstall();  // the box itself takes input
    box.Close(1);
  });
  EXPECT_EQ(box.ShowModal(&owner_), 1);
  EXPECT_TRUE(owner_was_disabled);
  EXPECT_EQ(owner_.clicks, 0);
  EXPECT_EQ(box.clicks, 1);
  EXPECT_TRUE(owner_.IsWindowEnabled());
  // Once ShowModal has returned, the owner's clicks count again.
  owner_.ClickInstall();
  EXPECT_EQ(owner_.clicks, 1);
  EXPECT_EQ(owner_.Count(ui::WM_CLOSE), 0) << "nothing is sent to the owner";
}

TEST_F(ModalLoopTest, OwnerTimersAndPostedMessagesGoOn) {
  ModalWindow box;
  ASSERT_TRUE(box.Create(&owner_, L"box", 0, 0, 0, 0));
  ASSERT_TRUE(owner_.SetTimer(3, 5));
  // Posting from another thread checks that the nested loop still delivers cross-thread messages
  // to the owner.
  std::thread poster([this] {
    for (int i = 0; i < 3; ++i) owner_.PostMessage(ui::WM_USER + 7);
  });
  WhileOpen(box, [&] {
    // Waits for two ticks of the 5 ms timer and all three posted messages before closing.
    if (owner_.Count(ui::WM_TIMER) < 2 || owner_.Count(ui::WM_USER + 7) < 3) return false;
    box.Close(1);
    return true;
  });
  EXPECT_EQ(box.ShowModal(&owner_), 1) << "99: the owner's messages stopped";
  poster.join();
  owner_.KillTimer(3);
}

TEST_F(ModalLoopTest, QuitEndsTheModalLoopAndStillEndsTheOuterLoop) {
  struct Case {
    const char* name;
    bool keep_open;  // a window that refuses WM_CLOSE
  };
  for (const Case c : {Case{"closes", false}, Case{"keeps itself open", true}}) {
    ModalWindow box;
    ASSERT_TRUE(box.Create(&owner_, L"box", 0, 0, 0, 0));
    box.keep_open = c.keep_open;
    // The quit request is posted from inside the modal loop; the test expects ShowModal to return
    // 2 and the box to be gone even when it refuses WM_CLOSE.
    ui::PostUiTask([] { ui::PostQuitMessage(3); });
    EXPECT_EQ(box.ShowModal(&owner_), 2) << c.name;
    EXPECT_FALSE(box.IsWindow()) << c.name;
    EXPECT_TRUE(owner_.IsWindowEnabled()) << c.name;
    // The outer loop still receives quit code 3 afterwards.
    EXPECT_EQ(ui::RunMessageLoop(), 3) << c.name << ": the quit request was kept";
  }
}

TEST_F(ModalLoopTest, BoxOverBox) {
  ModalWindow first;
  ASSERT_TRUE(first.Create(&owner_, L"first", 0, 0, 0, 0));
  int second_result = 0;
  bool first_disabled = false;
  bool owner_disabled = false;
  ui::PostUiTask([&] {
    // Created and shown inside a task of the first loop, so the second ShowModal nests within the
    // first, with first as its owner.
    ModalWindow second;
    ASSERT_TRUE(second.Create(&first, L"second", 0, 0, 0, 0));
    ui::PostUiTask([&] {
      first_disabled = !first.IsWindowEnabled();
      owner_disabled = !owner_.IsWindowEnabled();
      second.Close(4);
    });
    second_result = second.ShowModal(&first);
    // first is enabled again as soon as the second box returns, before first itself closes.
    EXPECT_TRUE(first.IsWindowEnabled());
    first.Close(1);
  });
  EXPECT_EQ(first.ShowModal(&owner_), 1);
  EXPECT_EQ(second_result, 4);
  EXPECT_TRUE(first_disabled);
  EXPECT_TRUE(owner_disabled);
  EXPECT_TRUE(owner_.IsWindowEnabled());
}

// A second box over the same owner, opened while the first is up: closing
// it must not give the owner its input back while the first is still open.
TEST_F(ModalLoopTest, TwoBoxesOverOneOwner) {
  ModalWindow first;
  ASSERT_TRUE(first.Create(&owner_, L"first", 0, 0, 0, 0));
  bool owner_disabled_between = false;
  ui::PostUiTask([&] {
    ModalWindow second;
    ASSERT_TRUE(second.Create(&owner_, L"second", 0, 0, 0, 0));
    ui::PostUiTask([&second] { second.Close(2); });
    EXPECT_EQ(second.ShowModal(&owner_), 2);
    // Checked after the second box has returned while the first is still open.
    owner_disabled_between = !owner_.IsWindowEnabled();
    first.Close(1);
  });
  EXPECT_EQ(first.ShowModal(&owner_), 1);
  EXPECT_TRUE(owner_disabled_between);
  EXPECT_TRUE(owner_.IsWindowEnabled());
}

// The owner takes input again in the very handler that closes the box,
// not once the modal loop turns again.
TEST_F(ModalLoopTest, OwnerTakesInputAsSoonAsTheBoxIsGone) {
  ModalWindow box;
  ASSERT_TRUE(box.Create(&owner_, L"box", 0, 0, 0, 0));
  bool enabled_at_once = false;
  ui::PostUiTask([&] {
    box.Close(1);
    // Read right after Close in the same task, before the modal loop runs again.
    enabled_at_once = owner_.IsWindowEnabled();
    owner_.ClickInstall();
  });
  EXPECT_EQ(box.ShowModal(&owner_), 1);
  EXPECT_TRUE(enabled_at_once);
  EXPECT_EQ(owner_.clicks, 1) << "a click right after the box went";
}

// Two boxes over one owner that end out of order: the owner takes input
// only once both are gone.
TEST_F(ModalLoopTest, BoxesEndingOutOfOrderKeepTheOwnerDisabledUntilTheLast) {
  ModalWindow first;
  ASSERT_TRUE(first.Create(&owner_, L"first", 0, 0, 0, 0));
  bool disabled_after_first = false;
  ui::PostUiTask([&] {
    ModalWindow second;
    ASSERT_TRUE(second.Create(&owner_, L"second", 0, 0, 0, 0));
    ui::PostUiTask([&] {
      // The first box is closed while the inner loop of the second is running; its ShowModal
      // returns 1 only after the inner loop unwinds.
      first.Close(1);
      disabled_after_first = !owner_.IsWindowEnabled();
      second.Close(2);
    });
    EXPECT_EQ(second.ShowModal(&owner_), 2);
    EXPECT_TRUE(owner_.IsWindowEnabled());
  });
  EXPECT_EQ(first.ShowModal(&owner_), 1);
  EXPECT_TRUE(disabled_after_first);
  EXPECT_TRUE(owner_.IsWindowEnabled());
}

TEST_F(ModalLoopTest, OwnerGoingAwayMeanwhileIsNotTouched) {
  // Kept on the heap so it can be destroyed while the modal loop runs.
  auto owner = std::make_unique<ModalWindow>();
  ASSERT_TRUE(owner->CreateHeadless());
  ModalWindow box;
  ASSERT_TRUE(box.Create(owner.get(), L"box", 0, 0, 0, 0));
  ui::PostUiTask([&] {
    owner->Close();
    // Closing the owner clears the box's owner pointer before the owner object is freed.
    EXPECT_EQ(box.GetOwner(), nullptr);
    owner.reset();
    box.Close(1);
  });
  // owner.get() is read before the loop starts, so ShowModal gets the live pointer, which then
  // goes away during the loop.
  EXPECT_EQ(box.ShowModal(owner.get()), 1);
}

TEST_F(ModalLoopTest, WindowMayDeleteItselfWhenDestroyed) {
  // Allocated with new because OnFinalMessage deletes it; after ShowModal only the returned code
  // is used.
  auto* box = new ModalWindow;
  box->delete_on_final = true;
  ASSERT_TRUE(box->Create(&owner_, L"box", 0, 0, 0, 0));
  ui::PostUiTask([box] { box->Close(7); });
  EXPECT_EQ(box->ShowModal(&owner_), 7);
  EXPECT_TRUE(owner_.IsWindowEnabled());
}

TEST_F(ModalLoopTest, KeysArriveAsKeyDown) {
  ModalWindow window;
  ASSERT_TRUE(window.CreateHeadless());
  // Nothing has the focus, so none of them is used before the window.
  for (unsigned key : {ui::Key::kReturn, ui::Key::kEscape, ui::Key::kSpace}) {
    // The key travels as wparam of WM_KEYDOWN and reaches OnKeyDown once the queue is pumped.
    window.PostMessage(ui::WM_KEYDOWN, key);
  }
  ui::PumpPendingMessages();
  // Keys arrive in posting order, compared by their raw codes.
  EXPECT_EQ(window.keys, (std::vector<unsigned>{0x0D, 0x1B, 0x20}));
}

}  // namespace
