// The progress page's slide show on the headless main window: slides are
// test pictures registered under the skin's slide names, whose columns all
// differ, so a frame shows which strip position it was cut at.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/slide_show.h"
#include "Common/window_timers.h"
#include "main_window/main_window_fixture.h"
#include "platform/utf8.h"
#include "ui/messages.h"
#include "ui/option.h"
#include "ui/paint_manager.h"

namespace test {
namespace {

// Slides are 300 rows tall, so row 250 lies inside every slide and below the rows 40 to 139 that
// InkLines scans for caption ink.
constexpr int kRow = 250;  // below every caption
// The literal offsets in the tests (650, 1300, 1950 and the 26-column steps) are multiples of this
// width, so they take it to be 650.
constexpr int kWidth = SlideShow::kFrameWidth;

// Flushes pending drawing first, then reads the 32-bit ARGB word at column x of row y. Rows are
// found through the stride because a row may be padded past width times four bytes. x and y must
// lie inside the surface.
std::uint32_t Pixel(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* row =
      cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// Slide k: blue tells the slide, red and green the column.
cairo_surface_t* TestSlide(int k) {
  // The caller owns the returned surface; the tests destroy those they only use as a reference.
  cairo_surface_t* slide = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, 300);
  cairo_t* cr = cairo_create(slide);
  for (int c = 0; c < kWidth; ++c) {
    // Red is the column modulo 256 and green is the column divided by 256, so each of the 650
    // columns gets its own (red, green) pair; blue is 0.2 per slide. For example, column 300 of
    // slide 2 gets red 44/255, green 0.3 and blue 0.4.
    cairo_set_source_rgb(cr, (c % 256) / 255.0, (c / 256) * 0.3, k * 0.2);
    cairo_rectangle(cr, c, 0, 1, 300);
    cairo_fill(cr);
  }
  // Only the drawing context is released here; the surface lives on for the caller.
  cairo_destroy(cr);
  return slide;
}

class MainWindowSlides : public MainWindowHandlers {
 protected:
  // Shows the progress page, registers slides 1 to `slides` under the skin's slide names and sets
  // the count, all before StartSlideShow runs.
  void Start(int slides) {
    ShowProgressPage();
    for (int k = 1; k <= slides; ++k) Pm().RegisterImage(SlideShow::SlideName(k), TestSlide(k));
    peer_.SetSlideCount(slides);
    peer_.StartSlideShow();
  }
  ui::PaintManager& Pm() { return window_.GetPaintManager(); }
  void Tick(unsigned timer) { window_.OnTimer(ui::WM_TIMER, timer, 0); }
  // The image name on image_play: kFirstFrame, a StepName, or kLooseFrame.
  std::wstring Shown() { return Find(L"image_play")->GetBkImage(); }
  // Dot k is the option control named image_play_option followed by k.
  bool DotSelected(int k) {
    return ui::As<ui::Option>(Find((L"image_play_option" + std::to_wstring(k)).c_str()))->IsSelected();
  }
  void ClickDot(int k) { Click((L"image_play_option" + std::to_wstring(k)).c_str()); }
  // The frame shown is the strip's 650 columns from `x`.
  ::testing::AssertionResult ShowsStripAt(int x) {
    // Compares only row kRow, column by column. TestSlide makes every column of a slide distinct,
    // so a match over all 650 columns fixes the frame to strip offset x. x plus kWidth must stay
    // within the strip.
    cairo_surface_t* frame = Pm().FindImage(Shown());
    cairo_surface_t* strip = Pm().FindImage(SlideShow::kStrip);
    if (!frame || !strip) return ::testing::AssertionFailure() << "no frame or strip";
    for (int c = 0; c < kWidth; ++c) {
      if (Pixel(frame, c, kRow) != Pixel(strip, x + c, kRow)) {
        return ::testing::AssertionFailure() << "column " << c << " is not strip column " << x + c;
      }
    }
    return ::testing::AssertionSuccess();
  }
  // Advances a transition by `count` step ticks without checking the frames in between.
  void RunSteps(int count) {
    for (int i = 0; i < count; ++i) Tick(TIMER_SLIDE_STEP_ID);
  }
};

TEST_F(MainWindowSlides, OneSlideStartsNoTimerAndItsDotsDoNotSlide) {
  Start(1);
  EXPECT_EQ(Shown(), SlideShow::kFirstFrame);
  EXPECT_FALSE(window_.HasTimer(TIMER_SLIDE_ID));
  // With one slide there is no slide 2 to move to, so the click must start neither timer and must
  // leave the first frame shown.
  ClickDot(2);
  EXPECT_FALSE(window_.HasTimer(TIMER_SLIDE_ID));
  EXPECT_FALSE(window_.HasTimer(TIMER_SLIDE_STEP_ID));
  EXPECT_EQ(Shown(), SlideShow::kFirstFrame);
}

// 3 -> 1 slides on onto the copy of slide 1 at the strip's end.
TEST_F(MainWindowSlides, ThreeSlidesGoRoundByTheTimer) {
  Start(3);
  EXPECT_EQ(Shown(), SlideShow::kFirstFrame);
  EXPECT_TRUE(DotSelected(1));
  EXPECT_TRUE(window_.HasTimer(TIMER_SLIDE_ID));
  cairo_surface_t* strip = Pm().FindImage(SlideShow::kStrip);
  ASSERT_NE(strip, nullptr);
  // Three slides plus the copy of slide 1 that sits at the strip's end.
  EXPECT_EQ(cairo_image_surface_get_width(strip), 4 * kWidth);
  EXPECT_EQ(Pixel(strip, 3 * kWidth + 7, kRow), Pixel(strip, 7, kRow));

  struct Change {
    int from, to, start, end;
  };
  // Each change moves one frame width. The 3 -> 1 change ends at 1950, on the copy, not back at 0.
  for (const Change& change : {Change{1, 2, 0, 650}, Change{2, 3, 650, 1300}, Change{3, 1, 1300, 1950}}) {
    SCOPED_TRACE(std::to_string(change.from) + " -> " + std::to_string(change.to));
    // A change switches the current slide and its dot at once; the frames then come from the step
    // timer.
    Tick(TIMER_SLIDE_ID);
    EXPECT_EQ(peer_.currentSlide(), change.to);
    EXPECT_TRUE(DotSelected(change.to));
    EXPECT_TRUE(window_.HasTimer(TIMER_SLIDE_STEP_ID));
    for (int step = 1; step <= SlideShow::kSteps; ++step) {
      Tick(TIMER_SLIDE_STEP_ID);
      EXPECT_EQ(Shown(), SlideShow::StepName(change.from, change.to, step));
      // Each step moves (end - start) / 25 columns. At 650 per change that is 26, so step 10 of 2
      // -> 3 sits at 650 + 260 = 910, and step 25 lands exactly on the end.
      EXPECT_TRUE(ShowsStripAt(change.start + (change.end - change.start) / 25 * step)) << step;
    }
    EXPECT_FALSE(window_.HasTimer(TIMER_SLIDE_STEP_ID));
  }
  // The step name is the from slide, the to slide and the step as two digits.
  EXPECT_EQ(SlideShow::StepName(1, 2, 1), L"1201");
  EXPECT_EQ(SlideShow::StepName(3, 1, 25), L"3125");
}

TEST_F(MainWindowSlides, ASecondChangeBetweenTheSameSlidesReusesItsSteps) {
  Start(3);
  ClickDot(2);
  RunSteps(SlideShow::kSteps);
  // Keeps the surfaces the first 1 -> 2 change registered under its step names.
  std::vector<cairo_surface_t*> first;
  for (int step = 1; step <= SlideShow::kSteps; ++step) {
    first.push_back(Pm().FindImage(SlideShow::StepName(1, 2, step)));
    ASSERT_NE(first.back(), nullptr);
  }
  // Going back to slide 1 makes the next dot click another 1 -> 2 change.
  ClickDot(1);
  RunSteps(SlideShow::kSteps);
  ClickDot(2);
  for (int step = 1; step <= SlideShow::kSteps; ++step) {
    Tick(TIMER_SLIDE_STEP_ID);
    // Pointer equality shows that each step's frame is the cached surface, not one drawn again.
    EXPECT_EQ(Pm().FindImage(Shown()), first[step - 1]) << step;
  }
}

// The transition only starts: the steps come from the window's timer while
// the window goes on handling its messages.
TEST_F(MainWindowSlides, AChangeNeverHoldsTheWindow) {
  Start(3);
  // The click only starts the change: the first frame is still shown and the show is moving.
  ClickDot(2);
  EXPECT_EQ(Shown(), SlideShow::kFirstFrame);
  ASSERT_TRUE(peer_.slideShow()->Moving());
  // The progress is posted, not set, so it is applied only when the loop handles the message.
  window_.PostProgress(40);
  ASSERT_TRUE(PumpUntil([this] { return Bar() == 40; }));
  // The bar reached 40 while steps were still pending, so the loop handled the message between
  // steps.
  EXPECT_TRUE(peer_.slideShow()->Moving()) << "the bar waited for the change";
  ASSERT_TRUE(PumpUntil([this] { return !peer_.slideShow()->Moving(); }));
  EXPECT_EQ(Shown(), SlideShow::StepName(1, 2, SlideShow::kSteps));
  EXPECT_FALSE(window_.HasTimer(TIMER_SLIDE_STEP_ID));
}

// A dot picked during a change: the new change starts where the strip is,
// reaches its slide in the usual 25 steps, and caches none of its frames.
TEST_F(MainWindowSlides, ADotPickedDuringAChangeGoesOnFromWhereTheSlideIs) {
  Start(3);
  ClickDot(2);
  // Ten steps of 26 columns leave the strip at 260.
  RunSteps(10);
  ASSERT_EQ(peer_.slideShow()->ShownX(), 260);
  ClickDot(3);
  EXPECT_EQ(peer_.currentSlide(), 3);
  Tick(TIMER_SLIDE_STEP_ID);
  EXPECT_EQ(Shown(), SlideShow::kLooseFrame);
  // (1300 - 260) / 25 is 41.6, truncated to 41, so the first loose step reaches 301.
  EXPECT_EQ(peer_.slideShow()->ShownX(), 260 + (1300 - 260) / 25);
  EXPECT_TRUE(ShowsStripAt(260 + (1300 - 260) / 25));
  // After 24 more steps of 41 the strip would stand at 1285, yet it is expected at 1300: the last
  // step reaches the target slide exactly.
  RunSteps(SlideShow::kSteps - 1);
  EXPECT_EQ(peer_.slideShow()->ShownX(), 1300);
  EXPECT_TRUE(ShowsStripAt(1300));
  EXPECT_FALSE(window_.HasTimer(TIMER_SLIDE_STEP_ID));
  // A change that started from a loose offset registers no step frames.
  EXPECT_EQ(Pm().FindImage(SlideShow::StepName(2, 3, 1)), nullptr);
  // From a slide again, the usual steps.
  Tick(TIMER_SLIDE_ID);
  Tick(TIMER_SLIDE_STEP_ID);
  EXPECT_EQ(Shown(), SlideShow::StepName(3, 1, 1));
  EXPECT_TRUE(ShowsStripAt(1300 + 26));
}

// Rows of the caption box where the first frame differs from its slide.
int InkLines(cairo_surface_t* frame, cairo_surface_t* slide, std::vector<std::uint32_t>* ink) {
  int lines = 0;
  bool inLine = false;
  // Scans rows 40 to 139 and columns 30 to 619. Each run of consecutive rows that differ from the
  // bare slide counts as one line, so two inked runs with an untouched row between them give 2.
  for (int y = 40; y < 140; ++y) {
    bool inked = false;
    for (int x = 30; x < 620; ++x) {
      if (Pixel(frame, x, y) == Pixel(slide, x, y)) continue;
      inked = true;
      if (ink) ink->push_back(Pixel(frame, x, y));
    }
    if (inked && !inLine) ++lines;
    inLine = inked;
  }
  return lines;
}

TEST_F(MainWindowSlides, TheFirstLineBreakMarkOfACaptionBreaksTheLine) {
  // Only the first {n} becomes a line break; the second stays as text, so the three-part caption
  // still draws two lines.
  EXPECT_EQ(SlideShow::CaptionText(L"Fast{n}Safe{n}Sure"), L"Fast\nSafe{n}Sure");
  struct Case {
    const wchar_t* caption;
    int lines;
  };
  for (const Case& c : {Case{L"Fast and safe", 1}, Case{L"Fast{n}Safe", 2},
                        Case{L"Fast{n}Safe{n}Sure", 2}}) {
    SCOPED_TRACE(platform::ToUtf8(c.caption));
    // The caption is set before Start so that the first frame is drawn with it.
    Find(L"anima_text_1")->SetText(c.caption);
    Start(3);
    // A fresh copy of slide 1, identical to the registered one, so that only caption ink differs.
    cairo_surface_t* slide = TestSlide(1);
    EXPECT_EQ(InkLines(Pm().FindImage(SlideShow::kFirstFrame), slide, nullptr), c.lines);
    cairo_surface_destroy(slide);
  }
}

TEST_F(MainWindowSlides, SoftwareTenHasWhiteCaptions) {
  struct Case {
    int softwareId;
    std::uint32_t ink;
    std::uint32_t absent;
  };
  // Each case expects one ink colour present in the caption and the other absent.
  for (const Case& c : {Case{0, 0xFF4A4A4A, 0xFFFFFFFF}, Case{10, 0xFFFFFFFF, 0xFF4A4A4A}}) {
    SCOPED_TRACE(c.softwareId);
    Find(L"anima_text_1")->SetText(L"Fast and safe");
    // The id is set before Start, so the first frame's caption is drawn with that id's colour.
    peer_.SetSoftwareId(c.softwareId);
    Start(3);
    cairo_surface_t* slide = TestSlide(1);
    std::vector<std::uint32_t> ink;
    EXPECT_EQ(InkLines(Pm().FindImage(SlideShow::kFirstFrame), slide, &ink), 1);
    EXPECT_NE(std::ranges::find(ink, c.ink), ink.end());
    EXPECT_EQ(std::ranges::find(ink, c.absent), ink.end());
    cairo_surface_destroy(slide);
  }
}

}  // namespace
}  // namespace test
