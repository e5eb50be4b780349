#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "fixtures/scoped_env.h"
#include "fixtures/taskbar_facts.h"
#include "fixtures/pump_until.h"
#include "fixtures/xvfb_server.h"
#include "tests/ui/test_support.h"
#include "ui/gtk/gtk_window_host.h"
#include "ui/edit.h"
#include "ui/keys.h"
#include "ui/paint_manager.h"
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

// The window's picture and class in the task bar and the window switcher:
// the skin's image, in the id the program announced, by which a dock finds
// its desktop file; a missing image leaves the desktop's default.
TEST_F(GtkHostTest, TaskBarShowsTheSkinsIconUnderTheAnnouncedAppId) {
  ui::SetAppId("brisko_setup");
  SkinWindow window;
  ASSERT_TRUE(window.Create(nullptr, L"Brisko Setup", 0, 0, 0, 0));
  EXPECT_FALSE(window.SetIcon(L"skin/missing.png"));
  EXPECT_TRUE(window.SetIcon(L"skin\\strip.png"));
  window.ShowWindow();
  GtkWidget* widget = WidgetOf(window);
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(widget); }));

  const test::TaskbarFacts facts = test::TaskbarFactsOf(widget);
  EXPECT_EQ(facts.instance, "brisko_setup");
  EXPECT_EQ(facts.klass, "brisko_setup");
  // The strip is 32 x 8: red, green, blue and grey squares of 8 x 8.
  ASSERT_EQ(facts.icon.size(), 2u + 32 * 8);
  EXPECT_EQ(facts.icon[0], 32u);
  EXPECT_EQ(facts.icon[1], 8u);
  for (const auto& [x, argb] : {std::pair{0, 0xFFFF0000ul}, {15, 0xFF00FF00ul},
                                {16, 0xFF0000FFul}, {31, 0xFF808080ul}}) {
    EXPECT_EQ(facts.icon[2 + 7 * 32 + x], argb) << "column " << x;
  }
  window.Close();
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

// The text of the first label inside `widget`; empty when there is none.
std::string LabelTextIn(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  if (!GTK_IS_CONTAINER(widget)) return {};
  std::string text;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child && text.empty(); child = child->next) {
    text = LabelTextIn(GTK_WIDGET(child->data));
  }
  g_list_free(children);
  return text;
}

// The text of the tool tip shown now; empty when none is.
std::string ShownToolTip() {
  std::string text;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item && text.empty(); item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (gtk_window_get_type_hint(GTK_WINDOW(widget)) == GDK_WINDOW_TYPE_HINT_TOOLTIP &&
        gtk_widget_get_mapped(widget)) {
      text = LabelTextIn(widget);
    }
  }
  g_list_free(toplevels);
  return text;
}

// The pointer resting on a control with a tool tip brings GTK's tip up with
// the layout's text; moved to where the layout gives none, it goes.
TEST_F(GtkHostTest, ToolTipAppearsWhereTheLayoutGivesOne) {
  SkinWindow window;
  ASSERT_TRUE(window.Create(nullptr, L"Installer", 0, 0, 0, 0));
  window.CenterWindow();
  window.ShowWindow();
  GtkWidget* widget = WidgetOf(window);
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(widget); }));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  const auto rest_on = [&](const ui::Rect& r) {
    const ui::Rect frame = window.GetWindowRect();
    gdk_device_warp(pointer, gdk_screen_get_default(), frame.left + (r.left + r.right) / 2,
                    frame.top + (r.top + r.bottom) / 2);
  };
  rest_on(window.GetPaintManager().FindControl(L"close_btn")->GetPos());
  EXPECT_TRUE(test::PumpUntil([] { return ShownToolTip() == "Close"; }))
      << "shown: \"" << ShownToolTip() << "\"";
  rest_on(window.GetPaintManager().FindControl(L"install_btn")->GetPos());
  EXPECT_TRUE(test::PumpUntil([] { return ShownToolTip().empty(); }));
  window.Close();
  ui::PumpPendingMessages();
}

// The path field's shortcuts go through the desktop's clipboard: Ctrl+A
// selects, Ctrl+C and Ctrl+X copy, Ctrl+V pastes over the selection; a
// Ctrl+letter types nothing.
TEST_F(GtkHostTest, FieldCopiesCutsAndPastesThroughTheClipboard) {
  SkinWindow window;
  ASSERT_TRUE(window.Create(nullptr, L"Installer", 0, 0, 0, 0));
  window.ShowWindow();
  GtkWidget* widget = WidgetOf(window);
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(widget); }));
  ui::PaintManager& manager = window.GetPaintManager();
  auto* field = ui::As<ui::Edit>(manager.FindControl(L"path"));
  ASSERT_NE(field, nullptr);
  manager.SetFocus(field);
  GtkClipboard* clipboard = gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD);
  auto ClipboardText = [clipboard] {
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    const std::string copied = text ? text : "";
    g_free(text);
    return copied;
  };

  PressKey(widget, GDK_KEY_a, GDK_CONTROL_MASK);
  PressKey(widget, GDK_KEY_c, GDK_CONTROL_MASK);
  EXPECT_EQ(field->GetText(), L"/opt/product");
  EXPECT_EQ(ClipboardText(), "/opt/product");

  PressKey(widget, GDK_KEY_BackSpace);
  PressKey(widget, GDK_KEY_v, GDK_CONTROL_MASK);
  PressKey(widget, GDK_KEY_v, GDK_CONTROL_MASK);
  ASSERT_TRUE(test::PumpUntil([&] { return field->GetText() == L"/opt/product/opt/product"; }));

  PressKey(widget, GDK_KEY_Home, GDK_SHIFT_MASK);
  PressKey(widget, GDK_KEY_End);
  PressKey(widget, GDK_KEY_Left, GDK_SHIFT_MASK);
  PressKey(widget, GDK_KEY_Left, GDK_SHIFT_MASK);
  PressKey(widget, GDK_KEY_x, GDK_CONTROL_MASK);
  EXPECT_EQ(field->GetText(), L"/opt/product/opt/produ");
  EXPECT_EQ(ClipboardText(), "ct");

  gtk_clipboard_set_text(clipboard, "/srv", -1);  // as another program would
  PressKey(widget, GDK_KEY_a, GDK_CONTROL_MASK);
  PressKey(widget, GDK_KEY_v, GDK_CONTROL_MASK);
  ASSERT_TRUE(test::PumpUntil([&] { return field->GetText() == L"/srv"; }));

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

  // A box closed by Escape's press: the release went to its window, which
  // was gone. Once a window of ours has the focus again, a key that is up
  // is no longer held, and the next press acts at once.
  second.keys.clear();
  SendKey(b, GDK_KEY_PRESS, GDK_KEY_Escape, 0, 20000);
  GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
  focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(a)));
  focus->focus_change.in = TRUE;
  gtk_widget_event(a, focus);
  gdk_event_free(focus);
  SendKey(a, GDK_KEY_PRESS, GDK_KEY_Escape, 0, 20300);
  SendKey(a, GDK_KEY_RELEASE, GDK_KEY_Escape, 0, 20350);
  EXPECT_EQ(second.keys, std::vector<unsigned>{ui::Key::kEscape});
  EXPECT_EQ(first.keys, (std::vector<unsigned>{ui::Key::kReturn, ui::Key::kEscape}));

  gtk_window_close(GTK_WINDOW(a));
  gtk_window_close(GTK_WINDOW(b));
  ASSERT_TRUE(test::PumpUntil([&] { return !first.IsWindow() && !second.IsWindow(); }));
}

}  // namespace
