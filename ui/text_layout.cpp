/*
 * Wraps one pango layout of a control's text. The constructor turns the text and markup into the
 * layout's text and attributes (link colours, underline, language) and sets width, wrapping or
 * ellipsis and alignment. It then measures the drawn extents to choose the origin (x_, y_) inside
 * the box. Every later query offsets pango's layout coordinates by that same origin, so painting,
 * hit tests, caret and range rectangles all agree. Positions are byte offsets into markup_.text,
 * and CharAt and ByteOf convert them to the character offsets that pango's log attributes use.
 */
#include "ui/text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "ui/paint_manager.h"
#include "ui/pango_font.h"

namespace ui {
namespace {

// Left is where a line starts: pango puts each paragraph written right to
// left at the right edge, as a reader of that script expects. Right stays
// right: pango would swap it for such a paragraph, so it is swapped back.
PangoAlignment ToPango(HorizontalAlign align, bool right_to_left) {
  switch (align) {
    case HorizontalAlign::kCenter: return PANGO_ALIGN_CENTER;
    case HorizontalAlign::kRight: return right_to_left ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
    case HorizontalAlign::kLeft: break;
  }
  return PANGO_ALIGN_LEFT;
}

// Where a block the layout places itself (one line, no width) goes.
HorizontalAlign Placement(HorizontalAlign align, bool right_to_left) {
  // A right-to-left paragraph styled kLeft is placed as kRight: with a 100 px box and 60 px of
  // text it starts at offset 40, the edge where that script begins.
  return right_to_left && align == HorizontalAlign::kLeft ? HorizontalAlign::kRight : align;
}

// The first paragraph's direction, from its first strong character.
bool StartsRightToLeft(PangoLayout* layout) {
  // Asking for a line makes pango lay the text out, so this must run only after the text,
  // attributes and width are set.
  const PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  return line && line->resolved_dir == PANGO_DIRECTION_RTL;
}

// What the text covers: its logical box, and the ink that marks above a
// script's ascent or a glyph's overhang put outside it.
PangoRectangle DrawnExtents(PangoLayout* layout) {
  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  // Nothing inked, as with text of only spaces: the logical box alone counts.
  if (ink.width <= 0 || ink.height <= 0) return logical;
  // The union of both boxes: ink starting at x = -2 over a logical box from 0 to 50 gives x -2 and
  // width 52.
  const int left = std::min(ink.x, logical.x);
  const int top = std::min(ink.y, logical.y);
  const int right = std::max(ink.x + ink.width, logical.x + logical.width);
  const int bottom = std::max(ink.y + ink.height, logical.y + logical.height);
  return PangoRectangle{left, top, right - left, bottom - top};
}

// `free_space` is negative when the text is wider than the box, so centred text then starts left
// of the box: -20 gives -10.
int HorizontalOffset(HorizontalAlign align, int free_space) {
  switch (align) {
    case HorizontalAlign::kCenter: return free_space / 2;
    case HorizontalAlign::kRight: return free_space;
    case HorizontalAlign::kLeft: break;
  }
  return 0;
}

int VerticalOffset(VerticalAlign align, int free_space) {
  switch (align) {
    case VerticalAlign::kCenter: return free_space / 2;
    case VerticalAlign::kBottom: return free_space;
    case VerticalAlign::kTop: break;
  }
  return 0;
}

}  // namespace

TextLayout::TextLayout(const PaintManager& manager, std::wstring_view text,
                       const TextStyle& style, const Rect& box, int hot_link)
    : TextLayout(manager, manager.GetFont(style.font), text, style, box, hot_link) {}

TextLayout::TextLayout(const PaintManager& manager, const Font& font, std::wstring_view text,
                       const TextStyle& style, const Rect& box, int hot_link)
    : layout_(pango_layout_new(ThreadPangoContext())), box_(box) {
  // The layout keeps its own copy of the description, so it is freed straight away.
  PangoFontDescription* desc = CreateFontDescription(font);
  pango_layout_set_font_description(layout_, desc);
  pango_font_description_free(desc);

  // markup_ is the string the layout holds: its links' byte ranges and every byte index the
  // queries take refer to this text.
  markup_ = DisplayedText(text, style.show_html);
  const WindowAttributes& window = manager.GetWindowAttributes();
  PangoAttrList* attrs = CreatePangoAttributes(markup_, manager.GetFonts(), window.link_color,
                                               window.link_hover_color, hot_link);
  // Attributes made this way cover the whole text by default.
  if (font.underline) {
    pango_attr_list_insert_before(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  }
  if (!manager.GetTextLanguage().empty()) {
    pango_attr_list_insert_before(
        attrs, pango_attr_language_new(pango_language_from_string(manager.GetTextLanguage().c_str())));
  }
  // The length is given in bytes, so the layout does not rely on a terminating null.
  pango_layout_set_text(layout_, markup_.text.c_str(), static_cast<int>(markup_.text.size()));
  pango_layout_set_attributes(layout_, attrs);
  pango_attr_list_unref(attrs);

  // Only wrapped or ellipsised text gets a width; single-line text has none and is placed below by
  // its measured extents.
  const bool fills_width = style.multiline || style.end_ellipsis;
  if (fills_width) pango_layout_set_width(layout_, box.Width() * PANGO_SCALE);
  if (style.multiline) {
    pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
  } else if (style.end_ellipsis) {
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
  }
  // After the width and wrap settings, because this lays the text out.
  const bool right_to_left = StartsRightToLeft(layout_);
  pango_layout_set_alignment(layout_, ToPango(style.halign, right_to_left));

  PangoRectangle drawn = DrawnExtents(layout_);
  if (fills_width) {
    // Pango aligns the lines itself within the width; a glyph hanging over
    // either end narrows the width by as much, so that its ink stays inside.
    const int before = std::max(0, -drawn.x);
    // Box 100 wide, drawn.x -3 and drawn right edge 102: before 3 and after 2, so the width
    // shrinks to 95 and x_ is box.left + 3. If the overhang would use up the whole width, the
    // width stays.
    const int after = std::max(0, drawn.x + drawn.width - box.Width());
    if (before + after > 0 && before + after < box.Width()) {
      pango_layout_set_width(layout_, (box.Width() - before - after) * PANGO_SCALE);
      drawn = DrawnExtents(layout_);
    }
    x_ = box.left + before;
  } else {
    // Subtracting drawn.x makes the union of ink and logical box, rather than the layout origin,
    // start at the aligned offset.
    x_ = box.left +
         HorizontalOffset(Placement(style.halign, right_to_left), box.Width() - drawn.width) -
         drawn.x;
  }
  // Vertical placement works the same for every style: box height 30 and drawn height 20 with
  // kCenter put the drawn top 5 pixels below box.top.
  y_ = box.top + VerticalOffset(style.valign, box.Height() - drawn.height) - drawn.y;
}

TextLayout::~TextLayout() { g_object_unref(layout_); }

void TextLayout::Paint(cairo_t* cr, Color color) const {
  // Empty text or an empty box draws nothing. save and restore keep the clip and source colour out
  // of the caller's cairo state.
  if (markup_.text.empty() || box_.IsEmpty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, box_.left, box_.top, box_.Width(), box_.Height());
  cairo_clip(cr);
  cairo_set_source_rgba(cr, ColorRed(color), ColorGreen(color), ColorBlue(color),
                        ColorAlpha(color));
  cairo_move_to(cr, x_, y_);
  pango_cairo_show_layout(cr, layout_);
  cairo_restore(cr);
}

int TextLayout::LinkAt(int x, int y) const {
  // A point outside the box finds no link, even where a glyph lies behind the clip.
  if (markup_.links.empty() || !box_.Contains(x, y)) return -1;
  int index = 0;
  int trailing = 0;
  // false when the point misses the laid-out text.
  if (!pango_layout_xy_to_index(layout_, (x - x_) * PANGO_SCALE, (y - y_) * PANGO_SCALE,
                                &index, &trailing)) {
    return -1;
  }
  for (size_t i = 0; i < markup_.links.size(); ++i) {
    const MarkupText::Link& link = markup_.links[i];
    // A link covers the half-open byte range [start, end) of markup_.text.
    if (static_cast<size_t>(index) >= link.start && static_cast<size_t>(index) < link.end) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

Rect TextLayout::CaretRect(int index) const {
  PangoRectangle strong;
  // Only the strong cursor is used; in mixed-direction text the weak one is ignored.
  pango_layout_get_cursor_pos(layout_, index, &strong, nullptr);
  const int x = x_ + PANGO_PIXELS(strong.x);
  const int y = y_ + PANGO_PIXELS(strong.y);
  return Rect{x, y, x, y + PANGO_PIXELS(strong.height)};
}

int TextLayout::IndexAt(int x, int y) const {
  int index = 0;
  int trailing = 0;
  pango_layout_xy_to_index(layout_, (x - x_) * PANGO_SCALE, (y - y_) * PANGO_SCALE, &index,
                           &trailing);
  // `trailing` counts characters past `index`, each of which may be several bytes.
  const char* text = markup_.text.c_str();
  const char* p = text + index;
  // Index 4 with trailing 1 over a two-byte character gives byte 6.
  for (; trailing > 0 && *p; --trailing) p = g_utf8_next_char(p);
  return static_cast<int>(p - text);
}

int TextLayout::CharAt(int index) const {
  // Out-of-range bytes are clamped, so -5 maps to character 0 and anything past the end maps to
  // the last character offset.
  const int bytes = std::clamp(index, 0, static_cast<int>(markup_.text.size()));
  return static_cast<int>(g_utf8_pointer_to_offset(markup_.text.c_str(), markup_.text.c_str() + bytes));
}

int TextLayout::ByteOf(int char_offset) const {
  return static_cast<int>(g_utf8_offset_to_pointer(markup_.text.c_str(), char_offset) -
                          markup_.text.c_str());
}

int TextLayout::StepVisually(int index, int direction) const {
  int moved = index;
  int trailing = 0;
  pango_layout_move_cursor_visually(layout_, TRUE, index, 0, direction < 0 ? -1 : 1, &moved,
                                    &trailing);
  // -1 or G_MAXINT mean the move would leave the layout, so the caret stays put.
  if (moved < 0 || moved == G_MAXINT) return index;
  // A non-zero `trailing` puts the position after a grapheme's last character; adding it in
  // character offsets lands on the byte after that grapheme.
  return ByteOf(CharAt(moved) + trailing);
}

int TextLayout::NextGraphemeEnd(int index) const {
  int count = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout_, &count);
  int at = CharAt(index);
  // The log attributes have one entry per character plus one for the end. With 3 characters count
  // is 4, and from character 2 the loop stops at 3, the end.
  if (at + 1 >= count) return index;
  do ++at; while (at + 1 < count && !attrs[at].is_cursor_position);
  return ByteOf(at);
}

int TextLayout::BackspaceStart(int index) const {
  int count = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout_, &count);
  int at = CharAt(index);
  // At the start, or past the end, nothing precedes, so the index is returned unchanged.
  if (at <= 0 || at >= count) return index;
  // Such characters are removed one at a time rather than as a whole grapheme.
  if (attrs[at].backspace_deletes_character) return ByteOf(at - 1);
  do --at; while (at > 0 && !attrs[at].is_cursor_position);
  return ByteOf(at);
}

std::pair<int, int> TextLayout::WordAround(int index) const {
  int count = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout_, &count);
  const int at = CharAt(index);
  // Clamped to the end entry so that an index at the text's end still looks back into the last
  // word.
  int first = std::min(at, count - 1);
  while (first > 0 && !attrs[first].is_word_start) --first;
  // No word start at or before the index gives an empty range at `index`.
  if (!attrs[first].is_word_start) return {index, index};
  int last = first + 1;
  while (last + 1 < count && !attrs[last].is_word_end) ++last;
  // `last` stops at the first word end after `first`; an index beyond it lies in the gap after
  // that word.
  if (at > last) return {index, index};  // between words
  return {ByteOf(first), ByteOf(last)};
}

std::vector<Rect> TextLayout::RangeRects(int from, int to) const {
  std::vector<Rect> rects;
  PangoLayoutIter* iter = pango_layout_get_iter(layout_);
  do {
    // Each pass takes one line: its x ranges come in pango units relative to the layout, and its y
    // range spans the line's full height.
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    int top = 0, bottom = 0;
    pango_layout_iter_get_line_yrange(iter, &top, &bottom);
    PangoRectangle extents;
    pango_layout_iter_get_line_extents(iter, nullptr, &extents);
    int* ranges = nullptr;
    int n = 0;
    pango_layout_line_get_x_ranges(line, from, to, &ranges, &n);
    for (int i = 0; i < n; ++i) {
      rects.push_back(Rect{x_ + PANGO_PIXELS(ranges[2 * i]), y_ + PANGO_PIXELS(top),
                           x_ + PANGO_PIXELS(ranges[2 * i + 1]), y_ + PANGO_PIXELS(bottom)});
    }
    // The ranges array belongs to the caller.
    g_free(ranges);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return rects;
}

Rect TextLayout::LinkRect(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= markup_.links.size()) return {};
  const MarkupText::Link& link = markup_.links[static_cast<size_t>(index)];
  Rect area;
  // Glyph by glyph: a link may wrap onto the next line.
  for (size_t i = link.start; i < link.end;
       i = static_cast<size_t>(g_utf8_next_char(markup_.text.c_str() + i) - markup_.text.c_str())) {
    PangoRectangle glyph;
    // Each glyph's box is in pango units until converted below, then offset by the origin like
    // every other query.
    pango_layout_index_to_pos(layout_, static_cast<int>(i), &glyph);
    pango_extents_to_pixels(&glyph, nullptr);
    const Rect box{x_ + glyph.x, y_ + glyph.y, x_ + glyph.x + glyph.width,
                   y_ + glyph.y + glyph.height};
    // The union starts from the first glyph's box and grows to cover each following glyph.
    area = area.IsEmpty() ? box
                          : Rect{std::min(area.left, box.left), std::min(area.top, box.top),
                                 std::max(area.right, box.right), std::max(area.bottom, box.bottom)};
  }
  // Clipped to the box, so a link partly cut off reports only its visible part.
  return area.Intersected(box_);
}

Size TextLayout::GetSize() const {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout_, nullptr, &logical);
  // The logical size, which may be smaller than the ink that GetInkRect reports.
  return Size{logical.width, logical.height};
}

Rect TextLayout::GetInkRect() const {
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout_, &ink, nullptr);
  // Nothing inked gives an empty rect rather than one at the origin.
  if (ink.width <= 0 || ink.height <= 0) return {};
  return Rect{x_ + ink.x, y_ + ink.y, x_ + ink.x + ink.width, y_ + ink.y + ink.height};
}

int TextLayout::UnknownGlyphCount() const { return pango_layout_get_unknown_glyphs_count(layout_); }

bool TextLayout::Overflows() const {
  if (markup_.text.empty()) return false;
  // Ellipsised text counts as overflowing even though its logical size fits the width.
  if (pango_layout_is_ellipsized(layout_)) return true;
  const Size size = GetSize();
  return size.width > box_.Width() || size.height > box_.Height();
}

}  // namespace ui
