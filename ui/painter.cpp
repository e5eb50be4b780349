/*
 * Paints a PaintManager's window with cairo, in client pixels. PaintWindow fills the window
 * background, then PaintControl walks the control tree depth first: it clips each control to its
 * box and draws its background colour and image, then what its kind adds, then its border. The
 * kind adds a progress fill, a combo's text and arrow, a container's children and scroll thumb, a
 * button's state image, a label's text, or an edit's text with its selection and caret. The focus
 * ring and an open drop-down come last, outside every control's clip. Images are picked by the
 * target surface's device scale, so on-screen and offscreen drawing share one path;
 * RenderToSurface and RenderToPng drive it onto an image surface.
 */
#include "ui/painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "ui/box_layout.h"
#include "ui/button.h"
#include "ui/cairo_shapes.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/text_layout.h"

namespace ui {
namespace {

// Fields and lists without a background of their own.
constexpr Color kFieldColor = 0xFFFFFFFF;
constexpr Color kFieldBorderColor = 0xFFA0A0A0;
constexpr Color kHotRowColor = 0xFFCCE4F7;
constexpr Color kScrollThumbColor = 0x66000000;
constexpr Color kFocusRingColor = 0xFF1F2937;
// Under the ring's dashes: one of the two stands out on any background.
constexpr Color kFocusRingGapColor = 0xFFFFFFFF;
constexpr Color kSelectionColor = 0xFFB4D5FE;
constexpr int kScrollThumbWidth = 6;
constexpr int kScrollThumbMinLength = 20;

void SetColor(cairo_t* cr, Color c) {
  cairo_set_source_rgba(cr, ColorRed(c), ColorGreen(c), ColorBlue(c), ColorAlpha(c));
}

// A colour with zero alpha or an empty rect draws nothing. `round` gives the corner sizes for
// RoundedRectPath and defaults to square corners.
void FillRect(cairo_t* cr, const Rect& r, Color color, Size round = {}) {
  if (ColorAlpha(color) == 0 || r.IsEmpty()) return;
  SetColor(cr, color);
  RoundedRectPath(cr, r, round);
  cairo_fill(cr);
}

// Cairo centres a stroke on its path, so the path is shifted in by half the width and shortened by
// the full width to keep the whole line inside `r`. For example, r {0,0,10,10} with width 2
// strokes the path from 1,1 to 9,9, and the line covers 0..10.
void StrokeRect(cairo_t* cr, const Rect& r, Color color, int width, Size round = {}) {
  if (ColorAlpha(color) == 0 || width <= 0 || r.IsEmpty()) return;
  const double half = width / 2.0;
  cairo_save(cr);
  SetColor(cr, color);
  cairo_set_line_width(cr, width);
  cairo_translate(cr, half, half);
  RoundedRectPath(cr, Rect{r.left, r.top, r.right - width, r.bottom - width}, round);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Draws the `part`-th of `parts` equal columns of an image scaled into `dst`.
void DrawImagePart(cairo_t* cr, cairo_surface_t* image, int part, int parts, const Rect& dst) {
  if (!image || dst.IsEmpty()) return;
  // `parts` must be positive. Integer division drops leftover columns: a 103-pixel strip in 4
  // parts gives 25-pixel columns, and the last 3 pixels are never shown.
  const int width = cairo_image_surface_get_width(image) / parts;
  const int height = cairo_image_surface_get_height(image);
  if (width <= 0 || height <= 0) return;
  // A sub-surface with padded edges keeps the neighbouring state from
  // bleeding in when the part is scaled.
  cairo_surface_t* piece = cairo_surface_create_for_rectangle(image, part * width, 0, width, height);
  cairo_save(cr);
  // The clip matters here: cairo_paint with a padded source would otherwise fill the whole clip
  // region, not just `dst`.
  cairo_rectangle(cr, dst.left, dst.top, dst.Width(), dst.Height());
  cairo_clip(cr);
  cairo_translate(cr, dst.left, dst.top);
  // The scale maps the column onto `dst`. A 50×40 column drawn into a 25×20 box is scaled by 0.5
  // on both axes.
  cairo_scale(cr, static_cast<double>(dst.Width()) / width, static_cast<double>(dst.Height()) / height);
  cairo_set_source_surface(cr, piece, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(piece);
}

void DrawImage(cairo_t* cr, cairo_surface_t* image, const Rect& dst) {
  DrawImagePart(cr, image, 0, 1, dst);
}

// The image drawn on `cr`'s surface: on a window of scale 2 (GDK_SCALE=2)
// the art drawn at twice the size, which DrawImagePart scales by a half.
cairo_surface_t* ImageFor(cairo_t* cr, PaintManager& m, const std::wstring& path) {
  double x_scale = 1;
  double y_scale = 1;
  // The scale is read from the group target, so drawing inside a pushed group follows that group's
  // surface.
  cairo_surface_get_device_scale(cairo_get_group_target(cr), &x_scale, &y_scale);
  // The smaller scale is truncated to an int, so a scale of 1.5 still gets the ordinary image.
  return m.GetImage(path, static_cast<int>(std::min(x_scale, y_scale)));
}

// Disabled wins over everything else. Only the hot control can show pushed, so a pressed control
// the mouse has left shows normal.
Button::State StateOf(const PaintManager& m, const Control& c) {
  if (!c.IsEnabled()) return Button::State::kDisabled;
  if (m.GetHotControl() != &c) return Button::State::kNormal;
  return m.GetPressedControl() == &c ? Button::State::kPushed : Button::State::kHot;
}

Color TextColorOf(const Control& c) {
  const TextStyle& style = c.GetTextStyle();
  // A disabled control without a disabled colour of its own keeps its normal text colour.
  return c.IsEnabled() ? style.text_color : style.disabled_text_color.value_or(style.text_color);
}

void DrawText(cairo_t* cr, const PaintManager& m, const Control& c, std::wstring_view text,
              const TextStyle& style, const Rect& box, Color color) {
  if (text.empty()) return;
  // Only the hot control receives the hovered link index, so a link highlight shows on the control
  // under the mouse alone.
  const int hot_link = m.GetHotControl() == &c ? m.GetHotLink() : -1;
  TextLayout(m, text, style, box, hot_link).Paint(cr, color);
}

// A focused edit's text scrolled so that the caret stays in view, and the
// caret itself.
void PaintEditText(cairo_t* cr, const PaintManager& m, const Edit& edit, Color color) {
  const Rect box = edit.GetTextRect();
  const std::wstring text = edit.GetText();
  // Unfocused and read-only edits draw like labels: unscrolled, with no selection and no caret.
  if (m.GetFocus() != &edit || edit.IsReadOnly()) {
    DrawText(cr, m, edit, text, edit.GetTextStyle(), box, color);
    return;
  }
  cairo_save(cr);
  cairo_rectangle(cr, box.left, box.top, box.Width(), box.Height());
  cairo_clip(cr);
  // The selection is filled before the text so the text lies on top of it.
  for (const Rect& selected : edit.GetSelectionRects()) FillRect(cr, selected, kSelectionColor);
  TextLayout(m, text, edit.GetTextStyle(), edit.GetScrolledTextRect()).Paint(cr, color);
  const Rect caret = edit.GetCaretRect();
  SetColor(cr, color);
  // The caret is one client pixel wide and as tall as the caret rect.
  cairo_rectangle(cr, caret.left, caret.top, 1, caret.Height());
  cairo_fill(cr);
  cairo_restore(cr);
}

// A ring of dark dashes and white gaps just outside the control the
// keyboard moved the focus to, seen on dark and light backgrounds alike,
// drawn over everything so that no parent's clip cuts it. An edit shows
// its caret instead.
void PaintFocusRing(cairo_t* cr, const PaintManager& m) {
  const Control* focus = m.GetFocus();
  if (!focus || !m.IsFocusVisible() || As<Edit>(focus) || !focus->IsShown()) return;
  // Deflating by -2 on every side grows the box outward, e.g. {10,10,50,30} becomes {8,8,52,32}.
  const Rect box = focus->GetPos().Deflated(Rect{-2, -2, -2, -2});
  if (box.IsEmpty()) return;
  static const double kDash[] = {2.0, 2.0};
  cairo_save(cr);
  cairo_set_line_width(cr, 1);
  // The half-pixel offset puts the 1-pixel line on pixel centres, and the minus 1 keeps it inside
  // `box`.
  cairo_rectangle(cr, box.left + 0.5, box.top + 0.5, box.Width() - 1, box.Height() - 1);
  SetColor(cr, kFocusRingGapColor);
  // The path is kept so the dashes are stroked over the solid gap-coloured line.
  cairo_stroke_preserve(cr);
  SetColor(cr, kFocusRingColor);
  cairo_set_dash(cr, kDash, 2, 0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void PaintStateImage(cairo_t* cr, PaintManager& m, const Button& button, Button::State state) {
  const auto* option = As<Option>(&button);
  // An option's selected strip is used only while it is selected and the skin names one; otherwise
  // the button's own strip is used.
  const std::wstring& strip = option && option->IsSelected() && !option->GetSelectedStateImage().empty()
                                  ? option->GetSelectedStateImage()
                                  : button.GetStateImage();
  // The strip holds four equal columns, indexed by the numeric value of Button::State.
  DrawImagePart(cr, ImageFor(cr, m, strip), static_cast<int>(state), 4, button.GetPos());
}

void PaintProgress(cairo_t* cr, PaintManager& m, const Progress& progress) {
  const Rect box = progress.GetPos();
  Rect filled = box;
  // The filled width is rounded: a 200-pixel box at fraction 0.333 fills 67 pixels. A fraction of
  // 0 leaves `filled` empty and draws nothing.
  filled.right = box.left + static_cast<int>(std::lround(box.Width() * progress.GetFraction()));
  if (filled.IsEmpty()) return;
  FillRect(cr, filled, progress.GetForeColor());
  cairo_save(cr);
  cairo_rectangle(cr, filled.left, filled.top, filled.Width(), filled.Height());
  cairo_clip(cr);
  // The fore image is scaled to the whole box and clipped to the filled part, so progress reveals
  // the image rather than squashing it.
  DrawImage(cr, ImageFor(cr, m, progress.GetForeImage()), box);
  cairo_restore(cr);
}

// A box for controls the skin gives no background.
void PaintFieldBox(cairo_t* cr, const Control& c) {
  // A skin colour or image suppresses this box. The border is added only when the control has no
  // border of its own, so borders are never doubled.
  if (c.GetBkColor() != kColorNone || !c.GetBkImage().empty()) return;
  FillRect(cr, c.GetPos(), kFieldColor);
  if (c.GetBorderSize() == 0) StrokeRect(cr, c.GetPos(), kFieldBorderColor, 1);
}

// A thumb along the right edge of `box` showing which part of `range` more
// pixels of content is in view.
void PaintScrollThumb(cairo_t* cr, const Rect& box, int pos, int range) {
  // A range of 0 or less means the content fits, and no thumb is drawn.
  if (range <= 0) return;
  const int track = box.Height();
  // The thumb length follows the visible share, with a floor of kScrollThumbMinLength. Track 100
  // with range 300 gives 100*100/400 = 25 pixels, and pos 300 puts its top at 75.
  const int thumb = std::max(kScrollThumbMinLength, track * track / (track + range));
  const int top = box.top + (track - thumb) * pos / range;
  FillRect(cr, Rect{box.right - kScrollThumbWidth - 2, top, box.right - 2, top + thumb},
           kScrollThumbColor, Size{kScrollThumbWidth, kScrollThumbWidth});
}

void PaintCombo(cairo_t* cr, const PaintManager& m, const Combo& combo) {
  PaintFieldBox(cr, combo);
  DrawText(cr, m, combo, combo.GetText(), combo.GetTextStyle(), combo.GetTextRect(),
           TextColorOf(combo));
  // The skin's image brings its own arrow.
  if (!combo.GetBkImage().empty()) return;
  const Rect box = combo.GetPos();
  // The arrow is centred in the kArrowWidth strip at the right edge and vertically in the box: a
  // downward triangle 8 pixels wide and 5 tall.
  const double cx = box.right - Combo::kArrowWidth / 2.0;
  const double cy = (box.top + box.bottom) / 2.0;
  SetColor(cr, TextColorOf(combo));
  cairo_move_to(cr, cx - 4, cy - 2);
  cairo_line_to(cr, cx + 4, cy - 2);
  cairo_line_to(cr, cx, cy + 3);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// An item without padding of its own lines up with the combo's text.
Rect RowPadding(const Combo& combo, const Control& item) {
  const Rect& own = item.GetTextStyle().padding;
  // Any nonzero side counts as the item having padding of its own.
  if (own.left || own.top || own.right || own.bottom) return own;
  const Rect& box = combo.GetTextStyle().padding;
  // Only the combo's left padding is borrowed, applied on both sides; rows get no vertical
  // padding.
  return Rect{box.left, 0, box.left, 0};
}

void PaintDropDown(cairo_t* cr, const PaintManager& m) {
  const ComboDropDown& drop_down = m.GetDropDown();
  if (!drop_down.IsOpen()) return;
  const Combo& combo = *drop_down.GetCombo();
  const Rect box = drop_down.GetRect();
  FillRect(cr, box, kFieldColor);
  cairo_save(cr);
  cairo_rectangle(cr, box.left, box.top, box.Width(), box.Height());
  cairo_clip(cr);
  for (const ComboDropDown::Row& row : drop_down.GetRows()) {
    // Rows wholly outside the box are skipped; rows partly outside are cut by the clip.
    if (row.rect.bottom <= box.top || row.rect.top >= box.bottom) continue;
    const Control* item = combo.GetItemAt(row.item);
    // The hot row's highlight is filled before its text.
    if (row.item == drop_down.GetHotItem()) FillRect(cr, row.rect, kHotRowColor);
    DrawText(cr, m, *item, item->GetText(), item->GetTextStyle(),
             row.rect.Deflated(RowPadding(combo, *item)), TextColorOf(*item));
  }
  PaintScrollThumb(cr, box, drop_down.GetScrollPos(), drop_down.GetScrollRange());
  cairo_restore(cr);
  // The border is stroked after the restore, over the rows and the thumb.
  StrokeRect(cr, box, kFieldBorderColor, 1);
}

void PaintControl(cairo_t* cr, PaintManager& m, Control& c) {
  const Rect box = c.GetPos();
  // A hidden or empty control skips its whole subtree.
  if (!c.IsVisible() || box.IsEmpty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, box.left, box.top, box.Width(), box.Height());
  // This clip stays in force while the children paint, so each child is cut at its parent's box.
  cairo_clip(cr);
  FillRect(cr, box, c.GetBkColor(), c.GetBorderRound());
  DrawImage(cr, ImageFor(cr, m, c.GetBkImage()), box);

  // Progress sits outside the if/else chain below, so a progress still gets whichever branch its
  // kind matches.
  if (auto* progress = As<Progress>(&c)) PaintProgress(cr, m, *progress);
  if (auto* combo = As<Combo>(&c)) {
    PaintCombo(cr, m, *combo);
  } else if (auto* container = As<Container>(&c)) {
    // Children paint in index order, so later ones cover earlier ones.
    for (int i = 0; i < container->GetCount(); ++i) PaintControl(cr, m, *container->GetItemAt(i));
    if (auto* layout = As<BoxLayout>(&c)) {
      // The thumb is drawn after the children so it lies above them.
      PaintScrollThumb(cr, box, layout->GetScrollPos(), layout->GetScrollRange());
    }
  } else if (auto* label = As<Label>(&c)) {
    Color color = TextColorOf(c);
    if (auto* button = As<Button>(&c)) {
      const Button::State state = StateOf(m, c);
      PaintStateImage(cr, m, *button, state);
      // A button's text colour follows the same state as its image.
      color = button->GetStateTextColor(state);
    }
    if (auto* edit = As<Edit>(&c)) {
      PaintFieldBox(cr, c);
      PaintEditText(cr, m, *edit, color);
    } else {
      DrawText(cr, m, c, c.GetText(), c.GetTextStyle(), label->GetTextRect(), color);
    }
  }
  // The border goes last, over the content and still inside the clip.
  StrokeRect(cr, box, c.GetBorderColor(), c.GetBorderSize(), c.GetBorderRound());
  cairo_restore(cr);
}

}  // namespace

void PaintWindow(cairo_t* cr, PaintManager& m) {
  const Size client = m.GetClientSize();
  // The window background fills the client area first, under everything.
  FillRect(cr, Rect{0, 0, client.width, client.height}, m.GetWindowAttributes().bk_color);
  if (m.GetRoot()) PaintControl(cr, m, *m.GetRoot());
  // The ring is drawn before the drop-down, so an open drop-down covers any ring beneath it.
  PaintFocusRing(cr, m);
  PaintDropDown(cr, m);
}

cairo_surface_t* RenderToSurface(PaintManager& manager, int scale) {
  const Size client = manager.GetClientSize();
  // A scale below 1 also returns nullptr.
  if (client.IsEmpty() || scale < 1) return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, client.width * scale, client.height * scale);
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_t* cr = cairo_create(surface);
  PaintWindow(cr, manager);
  cairo_destroy(cr);
  // Flushing finishes cairo's drawing before the caller reads the pixels.
  cairo_surface_flush(surface);
  return surface;
}

bool RenderToPng(PaintManager& manager, const std::string& path) {
  cairo_surface_t* surface = RenderToSurface(manager);
  if (!surface) return false;
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  // The surface is destroyed whether or not the write succeeded.
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace ui
