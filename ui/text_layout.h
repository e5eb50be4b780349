#ifndef UI_TEXT_LAYOUT_H_
#define UI_TEXT_LAYOUT_H_

#include <string_view>
#include <utility>
#include <vector>

#include "ui/color.h"
#include "ui/font.h"
#include "ui/markup.h"
#include "ui/rect.h"
#include "ui/size.h"
#include "ui/text_style.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace ui {

class PaintManager;

// A control's text laid out with pango inside a box: font from the window's
// table, alignment, wrapping, ellipsis and markup as the style says. Painting
// and link hit tests share it so that they agree on where every glyph is.
class TextLayout {
 public:
  TextLayout(const PaintManager& manager, std::wstring_view text, const TextStyle& style,
             const Rect& box, int hot_link = -1);
  // The same with `font` instead of the style's entry of the font table:
  // the window's language still chooses the glyph forms.
  TextLayout(const PaintManager& manager, const Font& font, std::wstring_view text,
             const TextStyle& style, const Rect& box, int hot_link = -1);
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;
  ~TextLayout();

  // Draws the text in `color` (markup colours override it), clipped to the box.
  void Paint(cairo_t* cr, Color color) const;
  // The markup link under a point, or -1.
  int LinkAt(int x, int y) const;
  // The caret before byte `index` of the shown text, as a zero-width rect.
  Rect CaretRect(int index) const;
  // The byte index of the character boundary nearest a point.
  int IndexAt(int x, int y) const;
  // Where the caret goes from byte `index` one step to the left (direction
  // < 0) or right as drawn: right to left text steps the other way, and a
  // letter's accents or a flag's two halves are one step. At the end of the
  // line the caret stays.
  int StepVisually(int index, int direction) const;
  // Where Delete's removal from byte `index` ends: the end of the next
  // grapheme.
  int NextGraphemeEnd(int index) const;
  // Where Backspace's removal up to byte `index` begins: the grapheme's
  // start, or for scripts typed sign by sign (Devanagari, Thai) one character.
  int BackspaceStart(int index) const;
  // The word around byte `index` as a byte range [first, second): the
  // letters and digits a double click selects; empty at a separator.
  std::pair<int, int> WordAround(int index) const;
  // Where bytes [from, to) are drawn, one box per run: right to left text
  // within a left to right line is drawn apart from its neighbours.
  std::vector<Rect> RangeRects(int from, int to) const;
  // Where link `index` is drawn, within the box; empty when there is no such link.
  Rect LinkRect(int index) const;

  // The box the text is laid out in.
  const Rect& GetBox() const { return box_; }
  // The laid-out text's logical size, in pixels.
  Size GetSize() const;
  // Where the glyphs put ink, in window pixels: accents and marks above or
  // below a script's line reach past the logical size.
  Rect GetInkRect() const;
  // Characters no font has a glyph for: they are drawn as boxes.
  int UnknownGlyphCount() const;
  // The text needs more room than its box: it is cut off at the box's edge,
  // or shortened by its ellipsis.
  bool Overflows() const;

 private:
  // Byte offset <-> character offset of the shown text.
  int CharAt(int index) const;
  int ByteOf(int char_offset) const;

  MarkupText markup_;
  PangoLayout* layout_;
  Rect box_;
  int x_ = 0;  // where the layout's origin lands
  int y_ = 0;
};

}  // namespace ui

#endif  // UI_TEXT_LAYOUT_H_
