// What a text layout tells about its text: size, missing glyphs, overflow.
#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"
#include "ui/paint_manager.h"
#include "ui/text_layout.h"

namespace {

// "Choose the language".
constexpr wchar_t kArabic[] = L"\u0627\u062e\u062a\u0631 \u0627\u0644\u0644\u063a\u0629";

ui::TextStyle Style(bool multiline, bool end_ellipsis = false) {
  ui::TextStyle style;
  style.multiline = multiline;
  style.end_ellipsis = end_ellipsis;
  return style;
}

class TextLayoutTest : public ::testing::Test {
 protected:
  TextLayoutTest() { manager_.AddFont(1, ui::Font{}, true); }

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

}  // namespace
