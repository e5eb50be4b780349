// The primary screen through GDK, against a private Xvfb (1280x1024).
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixtures/scoped_env.h"
#include "fixtures/xvfb_server.h"
#include "system/screen.h"

namespace {

// Opens the Xvfb display as GDK's default one for one scope.
class OpenDisplay {
 public:
  // An empty display name leaves display_ null so ok() reports false; otherwise the opened display
  // becomes GDK's default, so GetScreenResolution, which takes no display argument, sees it.
  OpenDisplay() {
    const std::string& name = test::XvfbServer::Display();
    if (name.empty()) return;
    display_ = gdk_display_open(name.c_str());
    if (display_) gdk_display_manager_set_default_display(gdk_display_manager_get(), display_);
  }
  ~OpenDisplay() {
    // Closing it on scope exit is what AClosedDisplayCountsAsNone relies on to leave no usable
    // default display behind.
    if (display_) gdk_display_close(display_);
  }
  OpenDisplay(const OpenDisplay&) = delete;
  OpenDisplay& operator=(const OpenDisplay&) = delete;

  bool ok() const { return display_ != nullptr; }

 private:
  GdkDisplay* display_ = nullptr;
};

class ScreenTest : public testing::Test {
 protected:
  // Pins GDK to its X11 backend once for the suite, before any test opens a display.
  static void SetUpTestSuite() { gdk_set_allowed_backends("x11"); }

  void Expect(std::int32_t width, std::int32_t height, double scale) {
    // Both start at -1, so a call that never writes them cannot pass the zero-size cases by
    // accident.
    std::int32_t w = -1;
    std::int32_t h = -1;
    EXPECT_DOUBLE_EQ(GetScreenResolution(w, h), scale);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
  }
};

TEST_F(ScreenTest, NoDisplayGivesZeroSizeAndScaleOne) {
  // Holds only while no earlier test left a default display open; each OpenDisplay closes its own
  // at scope end.
  ASSERT_EQ(gdk_display_get_default(), nullptr);
  Expect(0, 0, 1.0);
}

TEST_F(ScreenTest, ThePrimaryMonitorInDevicePixels) {
  test::ScopedEnv noScale("GDK_SCALE", std::nullopt);
  OpenDisplay display;
  REQUIRE_TEST_DISPLAY(display.ok());
  Expect(test::kXvfbWidth, test::kXvfbHeight, 1.0);
}

TEST_F(ScreenTest, AScaledDisplayReportsDevicePixelsAndItsScale) {
  // GDK_SCALE is set before the display opens; the size stays in device pixels (1280x1024) while
  // only the reported scale doubles.
  test::ScopedEnv scale("GDK_SCALE", "2");
  OpenDisplay display;
  REQUIRE_TEST_DISPLAY(display.ok());
  Expect(test::kXvfbWidth, test::kXvfbHeight, 2.0);
}

TEST_F(ScreenTest, AClosedDisplayCountsAsNone) {
  {
    OpenDisplay display;
    REQUIRE_TEST_DISPLAY(display.ok());
  }
  Expect(0, 0, 1.0);
}

}  // namespace
