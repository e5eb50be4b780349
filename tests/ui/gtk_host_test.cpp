#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "fixtures/pump_until.h"
#include "fixtures/xvfb_server.h"
#include "tests/ui/test_support.h"
#include "ui/gtk/gtk_window_host.h"
#include "ui/keys.h"
#include "ui/message_loop.h"
#include "ui/resources.h"
#include "ui/window_base.h"

namespace {

using namespace std::chrono_literals;

class SkinWindow : public ui::WindowBase {
 public:
  int final_calls = 0;

 protected:
  std::wstring GetWindowClassName() const override { return L"SkinWindow"; }
  std::wstring GetSkinFolder() const override { return L"skin"; }
  std::wstring GetSkinFile() const override { return L"main.xml"; }
  void OnFinalMessage() override { ++final_calls; }
};

class KeyWindow : public SkinWindow {
 public:
  std::vector<unsigned> keys;

 protected:
  void OnKeyDown(unsigned key) override { keys.push_back(key); }
};

// Runs the tests against a private Xvfb. The suite closes GTK's display when
// it ends, so it is linked last and nothing after it may use GTK.
class GtkHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::XvfbServer::UseForGtk()) return;
    ASSERT_TRUE(ui::InitializeUi(nullptr, nullptr));
    ui::SetResourcePackage(ui_test::TestSkin());
    running_ = true;
  }

  static void TearDownTestSuite() {
    ui::SetResourcePackage(nullptr);
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
  }

  void SetUp() override { REQUIRE_TEST_DISPLAY(running_); }

  static GtkWidget* WidgetOf(const ui::WindowBase& window) {
    auto* host = dynamic_cast<ui::GtkWindowHost*>(window.GetNativeWindow());
    return host ? host->GetWidget() : nullptr;
  }

  // A key event as the X server would deliver it to the toplevel, with the
  // key's code in the server's keymap and a server time.
  static void SendKey(GtkWidget* widget, GdkEventType type, guint keyval, guint state,
                      guint32 time) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.time = time;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(widget)),
                                          keyval, &keys, &count) && count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_widget_event(widget, event);
    gdk_event_free(event);
  }

  // A key pressed and let go.
  static void PressKey(GtkWidget* widget, guint keyval, guint state = 0) {
    static guint32 time = 0;
    time += 100;
    SendKey(widget, GDK_KEY_PRESS, keyval, state, time);
    SendKey(widget, GDK_KEY_RELEASE, keyval, state, time + 50);
  }

  static bool running_;
};

bool GtkHostTest::running_ = false;

TEST_F(GtkHostTest, ShowsAMappedUndecoratedWindowAndCloses) {
  SkinWindow window;
  ASSERT_TRUE(window.Create(nullptr, L"Installer", 50, 60, 0, 0));
  EXPECT_FALSE(window.IsHeadless());
  GtkWidget* widget = WidgetOf(window);
  ASSERT_NE(widget, nullptr);
  EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(widget)));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(widget)), "Installer");

  window.CenterWindow();
  window.ShowWindow();
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(widget); }));
  EXPECT_TRUE(window.IsWindowVisible());
  ASSERT_TRUE(test::PumpUntil([&] { return window.GetWindowRect().Width() == 400; }));
  EXPECT_EQ(window.GetWindowRect().Height(), 300);
  // Centred on the screen of the test server.
  EXPECT_EQ(window.GetWindowRect().left, (test::kXvfbWidth - 400) / 2);
  EXPECT_EQ(window.GetWindowRect().top, (test::kXvfbHeight - 300) / 2);
  EXPECT_EQ(window.GetPaintManager().GetClientSize(), (ui::Size{400, 300}));
  window.BringToFront();

  window.Close();
  EXPECT_FALSE(window.IsWindow());
  EXPECT_EQ(window.final_calls, 1);
  EXPECT_EQ(window.GetNativeWindow(), nullptr);
  ui::PumpPendingMessages();
}

// The creation size is replaced by the layout's, as the skin sizes its window.
TEST_F(GtkHostTest, WindowManagerCloseGoesThroughClose) {
  SkinWindow window;
  ASSERT_TRUE(window.Create(nullptr, L"Installer", 0, 0, 320, 240));
  window.ShowWindow(true, false);
  GtkWidget* widget = WidgetOf(window);
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(widget); }));
  EXPECT_EQ(window.GetPaintManager().GetClientSize(), (ui::Size{400, 300}));
  gtk_window_close(GTK_WINDOW(widget));  // as the window manager's close would
  ASSERT_TRUE(test::PumpUntil([&] { return !window.IsWindow(); }));
  EXPECT_EQ(window.final_calls, 1);
}

TEST_F(GtkHostTest, KeysAndDesktopCloseReachOnlyAnEnabledWindow) {
  KeyWindow window;
  ASSERT_TRUE(window.Create(nullptr, L"Installer", 0, 0, 0, 0));
  window.ShowWindow();
  GtkWidget* widget = WidgetOf(window);
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(widget); }));

  PressKey(widget, GDK_KEY_Return);
  PressKey(widget, GDK_KEY_KP_Enter);
  PressKey(widget, GDK_KEY_Escape);
  PressKey(widget, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  PressKey(widget, GDK_KEY_space);
  PressKey(widget, GDK_KEY_a);                       // not a key windows are told of
  PressKey(widget, GDK_KEY_Return, GDK_CONTROL_MASK);  // a desktop shortcut
  // Shift+Tab moved the focus to the last button and Space pressed it: the
  // window hears only of keys the focus left alone.
  EXPECT_EQ(window.keys, (std::vector<unsigned>{ui::Key::kReturn, ui::Key::kReturn,
                                                ui::Key::kEscape}));
  ASSERT_NE(window.GetPaintManager().GetFocus(), nullptr);
  EXPECT_EQ(window.GetPaintManager().GetFocus()->GetName(), L"install_btn");

  window.EnableWindow(false);
  window.keys.clear();
  PressKey(widget, GDK_KEY_Return);
  gtk_window_close(GTK_WINDOW(widget));
  ui::PumpPendingMessages();
  EXPECT_TRUE(window.keys.empty());
  EXPECT_TRUE(window.IsWindow()) << "a disabled window is not closed by the desktop";

  window.EnableWindow(true);
  gtk_window_close(GTK_WINDOW(widget));
  ASSERT_TRUE(test::PumpUntil([&] { return !window.IsWindow(); }));
}

// Auto-repeat arrives as presses without releases, in whichever window has
// the focus by then: Enter held on a button must not also answer the box
// its first press opened. Keys that edit or move repeat as usual.
TEST_F(GtkHostTest, AHeldKeyActsOncePerPressAcrossWindows) {
  KeyWindow first;
  KeyWindow second;
  ASSERT_TRUE(first.Create(nullptr, L"Installer", 0, 0, 0, 0));
  ASSERT_TRUE(second.Create(nullptr, L"Box", 0, 0, 0, 0));
  first.ShowWindow();
  second.ShowWindow();
  GtkWidget* a = WidgetOf(first);
  GtkWidget* b = WidgetOf(second);
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(a) && gtk_widget_get_mapped(b); }));

  SendKey(a, GDK_KEY_PRESS, GDK_KEY_Return, 0, 10000);
  SendKey(b, GDK_KEY_PRESS, GDK_KEY_Return, 0, 10660);  // the repeats, now in the box
  SendKey(b, GDK_KEY_PRESS, GDK_KEY_Return, 0, 10700);
  SendKey(b, GDK_KEY_PRESS, GDK_KEY_BackSpace, 0, 10710);
  SendKey(b, GDK_KEY_PRESS, GDK_KEY_BackSpace, 0, 11370);
  SendKey(b, GDK_KEY_RELEASE, GDK_KEY_BackSpace, 0, 11400);
  SendKey(b, GDK_KEY_RELEASE, GDK_KEY_Return, 0, 11400);
  EXPECT_EQ(first.keys, (std::vector<unsigned>{ui::Key::kReturn}));
  EXPECT_EQ(second.keys, (std::vector<unsigned>{ui::Key::kBack, ui::Key::kBack}));

  second.keys.clear();
  SendKey(b, GDK_KEY_PRESS, GDK_KEY_Return, 0, 11500);  // a new press after the release
  // Escape let go where no window of ours heard it: after longer than any
  // repeat delay, the next press is a press.
  SendKey(b, GDK_KEY_PRESS, GDK_KEY_Escape, 0, 12000);
  SendKey(b, GDK_KEY_PRESS, GDK_KEY_Escape, 0, 15000);
  SendKey(b, GDK_KEY_RELEASE, GDK_KEY_Escape, 0, 15050);
  SendKey(b, GDK_KEY_RELEASE, GDK_KEY_Return, 0, 15050);
  EXPECT_EQ(second.keys,
            (std::vector<unsigned>{ui::Key::kReturn, ui::Key::kEscape, ui::Key::kEscape}));

  gtk_window_close(GTK_WINDOW(a));
  gtk_window_close(GTK_WINDOW(b));
  ASSERT_TRUE(test::PumpUntil([&] { return !first.IsWindow() && !second.IsWindow(); }));
}

}  // namespace
