/*
 * Paints the faces of the small controls. The four-state controls take a `State` and pick their
 * colours through `StateColours::For`, so one call paints one state cell of a strip.
 * `kBrandStates` is shared by the checked box and the selected dot so that both use the same brand
 * shades.
 */
#include "control_art.h"

#include <algorithm>

#include "palette.h"

namespace skinart {
namespace {

const StateColours kBrandStates{palette::kBrand, palette::kBrandHot, palette::kBrandPushed,
                                palette::kBrandDisabled};

}  // namespace

void PaintCheckBox(cairo_t* cr, Box box, State state, bool checked) {
  // An unchecked box is white with a border that turns to brand colour on hover and push.
  if (!checked) {
    const StateColours fills{palette::kWhite, palette::kWhite, palette::kBrandTint,
                             palette::kSurface};
    const StateColours borders{palette::kBorderStrong, palette::kBrand, palette::kBrand,
                               palette::kBorderFaint};
    FillBorderedBox(cr, box, 3, fills.For(state), borders.For(state));
    return;
  }
  RoundedRect(cr, box, 3);
  SetColour(cr, kBrandStates.For(state));
  cairo_fill(cr);
  // The tick is laid out on a 16-unit grid; a 16 px box gives unit 1 and a 2 px line.
  const double unit = box.width / 16;
  cairo_move_to(cr, box.x + 4 * unit, box.y + 8.5 * unit);
  cairo_line_to(cr, box.x + 7 * unit, box.y + 11.5 * unit);
  cairo_line_to(cr, box.x + 12 * unit, box.y + 5 * unit);
  cairo_set_line_width(cr, 2 * unit);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColour(cr, palette::kWhite);
  cairo_stroke(cr);
}

void PaintDot(cairo_t* cr, Box box, State state, bool selected) {
  const StateColours idle{palette::kBorderStrong, palette::kMuted, palette::kBrandDisabled,
                          palette::kBorderFaint};
  // Half the shorter side minus 1 leaves a pixel of margin; a 10 px dot gets radius 4.
  const double radius = std::min(box.width, box.height) / 2 - 1;
  FillCircle(cr, box.x + box.width / 2, box.y + box.height / 2, radius,
             (selected ? kBrandStates : idle).For(state));
}

// The field with its drop-down arrow, a chevron centred in the last
// kComboArrowWidth pixels, which the layout's text padding keeps free.
void PaintCombo(cairo_t* cr, Box box) {
  FillBorderedBox(cr, box, 3, palette::kWhite, palette::kBorder);
  // The chevron is centred in the last 30 px; in a 220 px field at x 0, that puts cx at 205.
  const double cx = box.x + box.width - kComboArrowWidth / 2.0;
  const double cy = box.y + box.height / 2;
  cairo_move_to(cr, cx - 4, cy - 2);
  cairo_line_to(cr, cx, cy + 2);
  cairo_line_to(cr, cx + 4, cy - 2);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColour(cr, palette::kText);
  cairo_stroke(cr);
}

void PaintProgressTrack(cairo_t* cr, Box box) {
  // A radius of half the height gives round ends; the 8 px bar gets radius 4.
  RoundedRect(cr, box, box.height / 2);
  SetColour(cr, palette::kSurfacePushed);
  cairo_fill(cr);
}

void PaintProgressFill(cairo_t* cr, Box box) {
  RoundedRect(cr, box, box.height / 2);
  // The gradient spans this box's width, so it runs from brand to light across whatever width the
  // fill is given.
  FillGradient(cr, box.x, 0, box.x + box.width, 0,
               {{0, palette::kBrand}, {1, palette::kBrandLight}});
}

void PaintScrollThumb(cairo_t* cr, Box box) {
  // A radius of half the width rounds the thumb's ends.
  RoundedRect(cr, box, box.width / 2);
  SetColour(cr, palette::kBorder);
  cairo_fill(cr);
}

}  // namespace skinart
