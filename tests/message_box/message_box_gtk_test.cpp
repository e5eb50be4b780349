// The message box as a real GTK window on a private Xvfb. The suite closes
// GTK's display when it ends, so it is linked last and nothing after it may
// use GTK.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "Common/alient_wnd.h"
#include "Common/install_messages.h"
#include "Common/message_box_wnd.h"
#include "box_fixture.h"
#include "fixtures/child_process.h"
#include "fixtures/pump_until.h"
#include "fixtures/xvfb_server.h"
#include "ui/gtk/gtk_window_host.h"
#include "ui/message_loop.h"
#include "ui/ui_tasks.h"

namespace {

using namespace std::chrono_literals;

GtkWidget* WidgetOf(const ui::WindowBase& window) {
  auto* host = dynamic_cast<ui::GtkWindowHost*>(window.GetNativeWindow());
  return host ? host->GetWidget() : nullptr;
}

// Runs `then` on the UI thread once `ready` holds, or after five seconds.
void WhenReady(std::function<bool()> ready, std::function<void()> then) {
  auto id = std::make_shared<unsigned>(0);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  *id = ui::AddUiTimer(5, [id, ready = std::move(ready), then = std::move(then), deadline] {
    if (!ready() && std::chrono::steady_clock::now() < deadline) return;
    ui::RemoveUiTimer(*id);
    then();
  });
}

class MessageBoxGtkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::XvfbServer::UseForGtk()) return;
    ASSERT_TRUE(ui::InitializeUi(nullptr, nullptr));
    running_ = true;
  }
  static void TearDownTestSuite() {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
  }
  void SetUp() override {
    REQUIRE_TEST_DISPLAY(running_);
    ASSERT_TRUE(boxtest::UseShippedSkinWith());
  }
  void TearDown() override {
    ui::PumpPendingMessages();
    ui::SetResourcePackage(nullptr);
  }

  static bool running_;
};

bool MessageBoxGtkTest::running_ = false;

TEST_F(MessageBoxGtkTest, TransientForItsOwnerCentredOverItAndClosedByTheDesktop) {
  boxtest::OwnerWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, L"Installer", 0, 0, 0, 0));
  owner.MoveWindow(100, 80, 650, 360);
  owner.ShowWindow();
  GtkWidget* ownerWidget = WidgetOf(owner);
  ASSERT_NE(ownerWidget, nullptr);

  auto* box = new MessageBoxWnd(MsgMD5Fail, 0);
  GtkWindow* transientFor = nullptr;
  ui::Rect boxRect;
  bool ownerEnabled = true;
  std::string title;
  std::string role;
  WhenReady(
      [box] {
        GtkWidget* widget = WidgetOf(*box);
        return widget && gtk_widget_get_mapped(widget) && box->GetWindowRect().left > 0;
      },
      [&, box] {
        GtkWidget* widget = WidgetOf(*box);
        transientFor = gtk_window_get_transient_for(GTK_WINDOW(widget));
        title = gtk_window_get_title(GTK_WINDOW(widget));
        role = gtk_window_get_role(GTK_WINDOW(widget));
        boxRect = box->GetWindowRect();
        ownerEnabled = owner.IsWindowEnabled();
        gtk_window_close(GTK_WINDOW(widget));  // the desktop's close button
      });
  EXPECT_EQ(box->ShowModal(&owner), 2);

  EXPECT_EQ(transientFor, GTK_WINDOW(ownerWidget));
  EXPECT_EQ(title, "Installer") << "the task switcher shows the owner's title";
  EXPECT_EQ(role, "MSGUIDemo");
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_TRUE(test::PumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(ownerWidget)); }))
      << "the keyboard's focus went back to the owner";
  EXPECT_EQ(boxRect, (ui::Rect{100 + (650 - 500) / 2, 80 + (360 - 190) / 2,
                               100 + (650 - 500) / 2 + 500, 80 + (360 - 190) / 2 + 190}));
  ui::PumpPendingMessages();
  EXPECT_EQ(owner.Count(WM_DELETE_PACKAGE), 1) << "the desktop's close counts as closebtn";
  owner.Close();
}

// The launch window on a desktop: undecorated, named and titled, the size
// of its card, and gone by itself once the product has started.
TEST_F(MessageBoxGtkTest, LaunchWindowShowsItsCardThenClosesByItself) {
  CAlientWnd launch(0, L"\"/bin/true\"", L"Brisko", 1, 0);
  std::string name;
  std::string title;
  bool decorated = true;
  ui::Rect rect;
  WhenReady(
      [&launch] {
        GtkWidget* widget = WidgetOf(launch);
        return widget && gtk_widget_get_mapped(widget);
      },
      [&] {
        GtkWidget* widget = WidgetOf(launch);
        name = gtk_widget_get_name(widget);
        title = gtk_window_get_title(GTK_WINDOW(widget));
        decorated = gtk_window_get_decorated(GTK_WINDOW(widget));
        rect = launch.GetWindowRect();
      });
  ASSERT_TRUE(launch.Run());
  EXPECT_FALSE(launch.IsWindow());
  EXPECT_EQ(name, "CALIENTWND_UI_Frame");
  EXPECT_EQ(title, "Brisko");
  EXPECT_FALSE(decorated);
  EXPECT_EQ(rect.right - rect.left, 320);
  EXPECT_EQ(rect.bottom - rect.top, 320);
}

// Where the desktop composites, the launch window asks for an alpha visual,
// so that the desktop shows through around its card.
TEST_F(MessageBoxGtkTest, LaunchWindowIsSeeThroughWhereTheDesktopComposites) {
  test::ChildProcess compositor({"xcompmgr"}, {{"DISPLAY", test::XvfbServer::Display()}});
  ASSERT_TRUE(compositor.started()) << "xcompmgr did not start";
  GdkScreen* screen = gdk_screen_get_default();
  ASSERT_TRUE(test::PumpUntil([screen] { return gdk_screen_is_composited(screen); }, 10s))
      << "the compositor did not take the screen";

  CAlientWnd launch(0, L"\"/bin/true\"", L"Brisko", 1, 0);
  bool alpha = false;
  WhenReady(
      [&launch] {
        GtkWidget* widget = WidgetOf(launch);
        return widget && gtk_widget_get_mapped(widget);
      },
      [&] {
        alpha = gtk_widget_get_visual(WidgetOf(launch)) == gdk_screen_get_rgba_visual(screen);
      });
  ASSERT_TRUE(launch.Run());
  EXPECT_TRUE(alpha);

  // The tests after this one get a plain desktop back.
  compositor.Signal(SIGTERM);
  compositor.WaitForExit(10s);
  test::PumpUntil([screen] { return !gdk_screen_is_composited(screen); }, 10s);
}

}  // namespace
