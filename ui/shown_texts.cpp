/*
 * Walks a window's control tree from the root in child order and narrows a clip rectangle at each
 * level, as the painter does. Each visible control's non-empty text goes to the caller with a
 * TextLayout built in that control's text box. Only combos and labels report a text box. A combo's
 * children are never entered. A control that is hidden, or lies wholly outside what its ancestors
 * leave visible, is skipped together with its whole subtree.
 */
#include "ui/shown_texts.h"

#include <algorithm>
#include <optional>

#include "ui/combo.h"
#include "ui/label.h"
#include "ui/paint_manager.h"
#include "ui/text_layout.h"

namespace ui {
namespace {

// With no overlap the result comes out inverted: {0,0,10,10} and {20,0,30,10} give left 20 and
// right 10.
Rect Intersection(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Where the painter draws a control's text; nullopt for controls without.
std::optional<Rect> TextRectOf(const Control& control) {
  if (const auto* combo = As<Combo>(&control)) return combo->GetTextRect();
  if (const auto* label = As<Label>(&control)) return label->GetTextRect();
  return std::nullopt;
}

// `clip` is what the ancestors leave visible, as the painter clips them.
void Visit(const PaintManager& manager, const Control& control, const Rect& clip,
           const std::function<void(const Control&, const TextLayout&)>& visit) {
  const Rect inside = Intersection(clip, control.GetPos());
  // Children are clipped to `inside`, so a child is visible only where every ancestor and the
  // window's client area overlap.
  if (!control.IsVisible() || inside.IsEmpty()) return;
  if (const std::optional<Rect> box = TextRectOf(control)) {
    const std::wstring text = control.GetText();
    if (!text.empty()) visit(control, TextLayout(manager, text, control.GetTextStyle(), *box));
  }
  // A combo's items belong to its drop-down.
  const auto* container = As<Container>(&control);
  if (!container || As<Combo>(&control)) return;
  for (int i = 0; i < container->GetCount(); ++i) {
    Visit(manager, *container->GetItemAt(i), inside, visit);
  }
}

}  // namespace

void ForEachShownText(const PaintManager& manager,
                      const std::function<void(const Control&, const TextLayout&)>& visit) {
  const Size client = manager.GetClientSize();
  const Rect window{0, 0, client.width, client.height};
  // A window without a root visits nothing.
  if (manager.GetRoot()) Visit(manager, *manager.GetRoot(), window, visit);
}

}  // namespace ui
