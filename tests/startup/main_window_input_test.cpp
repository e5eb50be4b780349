// The real stub driven through the X server like a user's mouse.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "e2e/desktop_user.h"
#include "fixtures/run_command.h"
#include "fixtures/wait_until.h"
#include "startup/stub_sandbox.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class MainWindowInput : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TEST_DISPLAY(!sandbox_.display().empty());
    const std::string id = std::to_string(50000 + getpid() % 10000);
    stub_ = sandbox_.Start(sandbox_.MakeStub(sandbox_.CopySkin("skin", id), "stub"));
    log_ = sandbox_.WaitForLogLine(test::kWindowReady, 20s);
    ASSERT_FALSE(log_.empty());
    window_ = Xdotool({"search", "--sync", "--onlyvisible", "--name", "Brisko Setup"});
    ASSERT_FALSE(window_.empty());
  }

  // Runs xdotool on the sandbox's display with the pointer placed at (x, y)
  // of the stub's window, then `then` (a click, a press, ...).
  void PointerAt(int x, int y, const std::vector<std::string>& then = {}) {
    std::vector<std::string> args = {"mousemove", "--window", window_, std::to_string(x), std::to_string(y)};
    args.insert(args.end(), then.begin(), then.end());
    Xdotool(args);
  }

  std::string Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"env", "DISPLAY=" + sandbox_.display(), "xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const test::CommandResult result = test::RunCommand(argv);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out.substr(0, result.out.find('\n'));
  }

  // Whether the stub's window reaches `height`.
  bool WaitForHeight(int height) {
    const std::string want = "x" + std::to_string(height) + "\n";
    return test::WaitUntil(
        [&] {
          return test::RunCommand({"env", "DISPLAY=" + sandbox_.display(), "xdotool",
                                   "getwindowgeometry", window_})
                     .out.find(want) != std::string::npos;
        },
        20s, 50ms);
  }

  // The message box's window once one shows; empty when none does.
  std::string WaitForBox() {
    std::string box;
    test::WaitUntil([&] { return !(box = VisibleBox()).empty(); }, 20s, 50ms);
    return box;
  }
  bool WaitForNoBox() {
    return test::WaitUntil([&] { return VisibleBox().empty(); }, 20s, 50ms);
  }
  // A box is titled as the window it asks over: the other visible window
  // of that title.
  std::string VisibleBox() {
    const test::CommandResult found = test::RunCommand({"env", "DISPLAY=" + sandbox_.display(),
                                                        "xdotool", "search", "--onlyvisible",
                                                        "--name", "Brisko Setup"});
    std::istringstream lines(found.out);
    for (std::string line; std::getline(lines, line);) {
      if (line != window_) return line;
    }
    return {};
  }

  // Clicks at (x, y) of the message box once it shows.
  void ClickInBox(int x, int y) {
    const std::string box = WaitForBox();
    ASSERT_FALSE(box.empty()) << "no box";
    Xdotool({"mousemove", "--window", box, std::to_string(x), std::to_string(y), "click", "1"});
  }

  int BoxesShown() const { return test::CountOccurrences(test::ReadFile(log_), " ShowMsgBox: "); }

  static constexpr int kCloseX = 624, kCloseY = 24;  // the close button, top right
  static constexpr int kYesX = 162, kNoX = 338, kBoxButtonY = 154;  // the box's two buttons
  static constexpr int kSettingX = 550, kSettingY = 330;  // "Install Setting"
  test::StubSandbox sandbox_;
  const test::DesktopUser user_{sandbox_.display(), sandbox_.home() / "shots"};
  std::unique_ptr<test::ChildProcess> stub_;
  fs::path log_;
  std::string window_;
};

// Closing asks first; "No" keeps the window, which asks again at the next
// close, and "Yes" ends the stub.
TEST_F(MainWindowInput, CloseButtonAsksThenEndsTheStubInOrder) {
  PointerAt(300, 200);  // hover first, as a user's pointer arrives
  PointerAt(kCloseX, kCloseY, {"click", "1"});
  ClickInBox(kNoX, kBoxButtonY);
  ASSERT_TRUE(WaitForNoBox());
  PointerAt(kCloseX, kCloseY, {"click", "1"});
  ClickInBox(kYesX, kBoxButtonY);
  EXPECT_EQ(BoxesShown(), 2) << "\"No\" closed the stub";
  EXPECT_EQ(stub_->WaitForExit(test::kShutdownLimit), 0);
  EXPECT_NE(test::ReadFile(log_).find(" Wait exit 3"), std::string::npos);
}

// A press that leaves the button before the release is no click: no box
// asks to close, and the window takes the next click, which a box would
// have kept from it.
TEST_F(MainWindowInput, ReleaseOutsideTheButtonDoesNotClose) {
  PointerAt(kCloseX, kCloseY, {"mousedown", "1"});
  PointerAt(300, 300, {"mouseup", "1"});
  PointerAt(kSettingX, kSettingY, {"click", "1"});
  EXPECT_TRUE(WaitForHeight(560)) << "the click after the release did not open the settings";
  EXPECT_EQ(BoxesShown(), 0) << "the release outside the button asked to close";
  stub_->Signal(SIGTERM);
  EXPECT_EQ(stub_->WaitForExit(test::kShutdownLimit), 0);
}

// The keyboard alone: from Install, which has the focus at start, three
// Tabs (the licence box, its link) reach "Install Setting", whose Enter
// opens the settings pane; Escape asks to close, and Escape in the box
// answers no.
TEST_F(MainWindowInput, KeyboardOpensTheSettingsAndEscapeAsksToClose) {
  Xdotool({"windowfocus", "--sync", window_});  // no window manager gives it the focus
  Xdotool({"key", "Tab", "Tab", "Tab", "Return"});
  EXPECT_TRUE(WaitForHeight(560)) << "the settings pane did not open";
  Xdotool({"key", "Return"});
  EXPECT_TRUE(WaitForHeight(360)) << "the settings pane did not close";

  Xdotool({"key", "Escape"});
  const std::string box = WaitForBox();
  ASSERT_FALSE(box.empty());
  Xdotool({"windowfocus", "--sync", box, "key", "Escape"});
  // The window is still there to ask again. (By mouse: an Escape pressed
  // this soon after the last one, whose release no window of ours heard,
  // counts as its repeat.)
  ASSERT_TRUE(WaitForNoBox());
  PointerAt(kCloseX, kCloseY, {"click", "1"});
  ASSERT_FALSE(WaitForBox().empty()) << "Escape in the box closed the stub";
  EXPECT_EQ(BoxesShown(), 2);
  ClickInBox(kNoX, kBoxButtonY);
  stub_->Signal(SIGTERM);
  EXPECT_EQ(stub_->WaitForExit(test::kShutdownLimit), 0);
}

// Enter held on Install with the licence unticked: the agreement box opens
// at the first press and the key's repeats do not answer it for the user;
// the user's next press does.
TEST_F(MainWindowInput, HoldingEnterOnInstallLeavesTheAgreementToTheUser) {
  Xdotool({"windowfocus", "--sync", window_});
  // Install has the focus from the start; the licence starts unticked.
  Xdotool({"keydown", "Return"});
  const std::string box = WaitForBox();
  ASSERT_FALSE(box.empty());
  std::this_thread::sleep_for(1500ms);  // well past the X server's repeat delay
  Xdotool({"keyup", "Return"});
  EXPECT_EQ(WaitForBox(), box) << "the held key answered the box";

  // The box's answer is the user's own key.
  Xdotool({"windowfocus", "--sync", box, "key", "Escape"});
  EXPECT_FALSE(sandbox_.WaitForLogLine("not agree Privacy Policy", 10s).empty());
  EXPECT_EQ(test::CountOccurrences(test::ReadFile(log_), " Click install button"), 1);
  stub_->Signal(SIGTERM);
  EXPECT_EQ(stub_->WaitForExit(test::kShutdownLimit), 0);
}

// However the agreement box ends, the window takes keys and the desktop's
// close request again at once, without a click: Escape asks to close, and
// so does WM_DELETE_WINDOW, each with its own box. Enter, last, agrees and
// leaves the progress page to be asked on.
TEST_F(MainWindowInput, AfterABoxEndsTheWindowTakesKeysAndTheDesktopsCloseAtOnce) {
  struct Case {
    const char* how;
    std::vector<std::string> end;  // xdotool's command on the box, "%1" standing for it
  };
  const std::string no_x = std::to_string(kNoX), button_y = std::to_string(kBoxButtonY);
  const Case cases[] = {
      {"Escape", {"key", "Escape"}},
      {"a click on Disagree", {"mousemove", "--window", "%1", no_x, button_y, "click", "1"}},
      {"Enter", {"key", "Return"}},
  };
  const std::string asked = " ShowMsgBox: 2";
  int times = 0;
  auto AwaitAsked = [&] {
    ++times;
    return test::WaitUntil(
        [&] { return test::CountOccurrences(test::ReadFile(log_), asked) >= times; }, 5s, 10ms);
  };
  auto AnswerNo = [&] {
    Xdotool({"windowfocus", "--sync", WaitForBox(), "key", "Escape"});
    return WaitForNoBox();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The licence is unticked: Install, which has the focus, asks first.
    Xdotool({"windowfocus", "--sync", window_, "key", "Return"});
    const std::string box = WaitForBox();
    ASSERT_FALSE(box.empty());
    std::vector<std::string> end = {"windowfocus", "--sync", box};
    for (const std::string& arg : c.end) end.push_back(arg == "%1" ? box : arg);
    Xdotool(end);
    ASSERT_TRUE(WaitForNoBox());

    Xdotool({"key", "Escape"});  // at once, and with no click to bring the focus back
    ASSERT_TRUE(AwaitAsked()) << "the window ignored Escape";
    ASSERT_TRUE(AnswerNo());
    ASSERT_TRUE(user_.CloseFromDesktop(window_));
    ASSERT_TRUE(AwaitAsked()) << "the window ignored the desktop's close";
    ASSERT_TRUE(AnswerNo());
  }
  stub_->Signal(SIGTERM);
  EXPECT_EQ(stub_->WaitForExit(test::kShutdownLimit), 0);
}

// Whether the screenshot shows `twin` at (x, y) pixel for pixel wherever the
// twin is opaque: an image enlarged from its 1x art differs at every edge.
bool ShowsImageAt(const fs::path& shot, const fs::path& twin, int x, int y) {
  GdkPixbuf* screen = gdk_pixbuf_new_from_file(shot.c_str(), nullptr);
  GdkPixbuf* image = gdk_pixbuf_new_from_file(twin.c_str(), nullptr);
  bool same = screen && image && gdk_pixbuf_get_n_channels(image) == 4 &&
              x + gdk_pixbuf_get_width(image) <= gdk_pixbuf_get_width(screen) &&
              y + gdk_pixbuf_get_height(image) <= gdk_pixbuf_get_height(screen);
  for (int j = 0; same && j < gdk_pixbuf_get_height(image); ++j) {
    for (int i = 0; same && i < gdk_pixbuf_get_width(image); ++i) {
      const guchar* want = gdk_pixbuf_read_pixels(image) + j * gdk_pixbuf_get_rowstride(image) + i * 4;
      const guchar* got = gdk_pixbuf_read_pixels(screen) + (y + j) * gdk_pixbuf_get_rowstride(screen) +
                          (x + i) * gdk_pixbuf_get_n_channels(screen);
      if (want[3] != 255) continue;
      for (int c = 0; c < 3; ++c) same = same && std::abs(want[c] - got[c]) <= 2;
    }
  }
  if (screen) g_object_unref(screen);
  if (image) g_object_unref(image);
  return same;
}

// GDK_SCALE=2: the same layout drawn at twice the device pixels, its images
// from the art drawn at twice the size. The screenshot is kept for a person
// to look at (crisp text, sharp images).
TEST(MainWindowScale, TwiceTheScaleDrawsTheSameLayoutOnTwiceThePixels) {
  test::StubSandbox sandbox;
  REQUIRE_TEST_DISPLAY(!sandbox.display().empty());
  const std::string id = std::to_string(60000 + getpid() % 10000);
  const auto stub = sandbox.Start(sandbox.MakeStub(sandbox.CopySkin("skin", id), "stub"), {},
                                  {{"GDK_SCALE", "2"}});
  ASSERT_FALSE(sandbox.WaitForLogLine(test::kWindowReady, 20s).empty());
  auto xdotool = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"env", "DISPLAY=" + sandbox.display(), "xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunCommand(argv).out;
  };
  const std::string window = xdotool({"search", "--sync", "--onlyvisible", "--name", "Brisko Setup"});
  const std::string id_line = window.substr(0, window.find('\n'));
  ASSERT_FALSE(id_line.empty());
  const std::string geometry = xdotool({"getwindowgeometry", "--shell", id_line});
  EXPECT_NE(geometry.find("WIDTH=1300\nHEIGHT=720\n"), std::string::npos) << geometry;
  auto value = [&](const std::string& name) {
    const std::size_t at = geometry.find(name + "=");
    return at == std::string::npos ? std::string("0") : geometry.substr(at + name.size() + 1, geometry.find('\n', at) - at - name.size() - 1);
  };

  const fs::path shots = fs::path(STUB_BUILD_DIR) / "e2e-shots";
  fs::create_directories(shots);
  const fs::path shot = shots / "settings-page-scale-2.png";
  // The logo (at 293,60 of the layout) is there once the window is drawn.
  const fs::path logo = fs::path(STUB_SKIN_DIR) / "skin" / "logo@2x.png";
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    const test::CommandResult taken = test::RunCommand(
        {"env", "DISPLAY=" + sandbox.display(), STUB_X11_SHOT, shot.string(), value("X"),
         value("Y"), "1300", "720"});
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    shown = ShowsImageAt(shot, logo, 2 * 293, 2 * 60);
  }
  EXPECT_TRUE(shown) << "the logo is not its 2x art in " << shot;
  stub->Signal(SIGTERM);
  EXPECT_EQ(stub->WaitForExit(test::kShutdownLimit), 0);
}

}  // namespace
