// What a text layout tells about its text (size, missing glyphs, overflow)
// and where it puts text written right to left.
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"
#include "ui/paint_manager.h"
#include "ui/text_layout.h"

namespace {

// "Choose the language".
constexpr wchar_t kArabic[] = L"\u0627\u062e\u062a\u0631 \u0627\u0644\u0644\u063a\u0629";

ui::TextStyle Style(bool multiline, bool end_ellipsis = false,
                    ui::HorizontalAlign halign = ui::HorizontalAlign::kLeft) {
  ui::TextStyle style;
  style.multiline = multiline;
  style.end_ellipsis = end_ellipsis;
  style.halign = halign;
  return style;
}

class TextLayoutTest : public ::testing::Test {
 protected:
  TextLayoutTest() { manager_.AddFont(1, ui::Font{}, true); }

  // The columns `layout` inks within rows `top`..`bottom`, drawn on a
  // transparent surface of `width` x `height`: {first, last}, {-1, -1} for none.
  static std::pair<int, int> InkColumns(const ui::TextLayout& layout, int width, int height,
                                        int top, int bottom) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    layout.Paint(cr, ui::kColorBlack);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::pair<int, int> ink{-1, -1};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < width; ++x) {
        if (data[y * stride + 4 * x + 3] == 0) continue;
        if (ink.first < 0 || x < ink.first) ink.first = x;
        ink.second = std::max(ink.second, x);
      }
    }
    cairo_surface_destroy(surface);
    return ink;
  }

  ui::PaintManager manager_;
};

TEST_F(TextLayoutTest, CountsCharactersNoFontHas) {
  struct Case {
    const wchar_t* text;
    bool markup;
    int unknown;
  };
  const Case cases[] = {
      {L"Hello", false, 0},
      {kArabic, false, 0},
      {L"\u65e5\u672c\u8a9e", false, 0},
      // Private use, and a code point no version of Unicode has assigned.
      {L"A\U0010FFFD", false, 1},
      {L"\uE000 and \u0378", false, 2},
      {L"{f 1}\uE000{/f}", true, 1},
  };
  for (const Case& c : cases) {
    ui::TextStyle style = Style(false);
    style.show_html = c.markup;
    const ui::TextLayout layout(manager_, c.text, style, ui::Rect{0, 0, 200, 30});
    EXPECT_EQ(layout.UnknownGlyphCount(), c.unknown) << platform::ToUtf8(c.text);
  }
}

TEST_F(TextLayoutTest, OverflowsWhenTheTextNeedsMoreThanItsBox) {
  struct Case {
    const wchar_t* text;
    int width;
    int height;
    bool multiline;
    bool end_ellipsis;
    bool overflows;
  };
  constexpr wchar_t kLong[] = L"Hello World, this needs some room";
  const Case cases[] = {
      {L"Hello", 200, 30, false, false, false},
      {kLong, 40, 30, false, false, true},
      {kLong, 40, 30, false, true, true},
      {kLong, 400, 30, false, true, false},
      {kLong, 60, 300, true, false, false},
      {kLong, 60, 30, true, false, true},
      {L"Hello", 200, 5, false, false, true},
      {L"", 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    const ui::TextLayout layout(manager_, c.text, Style(c.multiline, c.end_ellipsis),
                                ui::Rect{10, 10, 10 + c.width, 10 + c.height});
    EXPECT_EQ(layout.Overflows(), c.overflows)
        << platform::ToUtf8(c.text) << " in " << c.width << "x" << c.height << ", needs "
        << layout.GetSize().width << "x" << layout.GetSize().height;
    EXPECT_EQ(layout.GetBox(), (ui::Rect{10, 10, 10 + c.width, 10 + c.height}));
  }
  const ui::TextLayout hello(manager_, L"Hello", Style(false), ui::Rect{0, 0, 200, 30});
  EXPECT_GT(hello.GetSize().width, 10);
  EXPECT_GT(hello.GetSize().height, 5);
}

// Text written right to left starts at the right edge where the layout
// says left, whether pango or the layout places the lines; each paragraph
// takes its own direction, as the licence's do. Right stays right.
TEST_F(TextLayoutTest, RightToLeftTextStartsAtTheRightEdge) {
  struct Case {
    const char* name;
    std::wstring text;
    bool multiline;
    ui::HorizontalAlign halign;
    bool at_left;
  };
  const std::wstring arabic = kArabic;
  const Case cases[] = {
      {"one line, left", arabic, false, ui::HorizontalAlign::kLeft, false},
      {"one line, right", arabic, false, ui::HorizontalAlign::kRight, false},
      {"wrapping, left", arabic, true, ui::HorizontalAlign::kLeft, false},
      {"wrapping, right", arabic, true, ui::HorizontalAlign::kRight, false},
      {"Latin, left", L"Choose", false, ui::HorizontalAlign::kLeft, true},
      {"Latin wrapping, left", L"Choose", true, ui::HorizontalAlign::kLeft, true},
      {"Latin wrapping, right", L"Choose", true, ui::HorizontalAlign::kRight, false},
  };
  constexpr int kWidth = 300;
  constexpr int kMargin = 3;
  for (const Case& c : cases) {
    const ui::TextLayout layout(manager_, c.text, Style(c.multiline, false, c.halign),
                                ui::Rect{0, 0, kWidth, 30});
    const auto [first, last] = InkColumns(layout, kWidth, 30, 0, 30);
    ASSERT_GE(first, 0) << c.name;
    if (c.at_left) {
      EXPECT_LE(first, kMargin) << c.name;
      EXPECT_LT(last, kWidth / 2) << c.name;
    } else {
      EXPECT_GE(last, kWidth - 1 - kMargin) << c.name;
      EXPECT_GT(first, kWidth / 2) << c.name;
    }
  }

  // Paragraphs of both directions in one text: each starts at its own edge.
  ui::TextStyle style = Style(true);
  style.valign = ui::VerticalAlign::kTop;
  const ui::TextLayout paragraphs(manager_, L"Choose\n" + arabic, style,
                                  ui::Rect{0, 0, kWidth, 60});
  const int line_height = paragraphs.GetSize().height / 2;
  const auto latin = InkColumns(paragraphs, kWidth, 60, 0, line_height);
  const auto right_to_left = InkColumns(paragraphs, kWidth, 60, line_height, 2 * line_height);
  EXPECT_LE(latin.first, kMargin);
  EXPECT_LT(latin.second, kWidth / 2);
  EXPECT_GE(right_to_left.second, kWidth - 1 - kMargin);
  EXPECT_GT(right_to_left.first, kWidth / 2);
}

// Marks above a script's line, glyphs that hang over their advance and
// lines taller than Latin ones are drawn whole wherever their box holds them.
TEST_F(TextLayoutTest, InkStaysInsideABoxThatHoldsTheText) {
  struct Case {
    const char* name;
    std::wstring text;
    bool multiline;
    ui::HorizontalAlign halign;
    ui::VerticalAlign valign;
  };
  const Case cases[] = {
      // "Are you sure...?": the headline and vowel signs reach above the ascent.
      {"Devanagari, top", L"\u0915\u094d\u092f\u093e \u0906\u092a \u0935\u093e\u0915\u0908",
       true, ui::HorizontalAlign::kLeft, ui::VerticalAlign::kTop},
      // Upper vowels and tone marks over a consonant.
      {"Thai, top", L"\u0e15\u0e34\u0e14\u0e15\u0e31\u0e49\u0e07\u0e42\u0e1b\u0e23\u0e41\u0e01\u0e23\u0e21",
       true, ui::HorizontalAlign::kLeft, ui::VerticalAlign::kTop},
      {"Arabic, top", L"\u0647\u0644 \u062a\u0631\u064a\u062f \u0625\u0644\u063a\u0627\u0621\u061f",
       true, ui::HorizontalAlign::kLeft, ui::VerticalAlign::kTop},
      // A J's tail hangs left of its advance, an f's hook right of it.
      {"J at the left", L"J'ai lu", false, ui::HorizontalAlign::kLeft, ui::VerticalAlign::kCenter},
      {"J wrapping", L"J'ai lu", true, ui::HorizontalAlign::kLeft, ui::VerticalAlign::kCenter},
      {"f at the right", L"Ayarlar elf", false, ui::HorizontalAlign::kRight,
       ui::VerticalAlign::kCenter},
  };
  ui::PaintManager italic;
  italic.AddFont(1, ui::Font{L"Serif", 16, false, true}, true);
  const ui::Rect box{10, 10, 210, 50};
  for (const Case& c : cases) {
    ui::TextStyle style = Style(c.multiline, false, c.halign);
    style.valign = c.valign;
    for (ui::PaintManager* manager : {&manager_, &italic}) {
      const ui::TextLayout layout(*manager, c.text, style, box);
      ASSERT_FALSE(layout.Overflows()) << c.name;
      const ui::Rect ink = layout.GetInkRect();
      ASSERT_FALSE(ink.IsEmpty()) << c.name;
      EXPECT_EQ(ink.Intersected(box), ink)
          << c.name << ": ink " << ink.left << "," << ink.top << " - " << ink.right << ","
          << ink.bottom;
    }
  }
}

}  // namespace
