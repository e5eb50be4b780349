/*
 * Keeps its items as container children but neither lays them out nor hit-tests them inside its
 * box. selected_ drives the text shown and the "itemselect" notification, and Activate asks the
 * PaintManager to show the drop-down that lists the items. Up and Down step through visible items
 * via NextVisibleItem.
 */
#include "ui/combo.h"

#include "ui/attribute_values.h"
#include "ui/keys.h"
#include "ui/paint_manager.h"

namespace ui {

Combo::Combo() : Container("Combo") {}

int Combo::GetCurSel() const {
  // selected_ can point past the items, for example when selectedid is applied before the items
  // exist, so every read checks it.
  return selected_ >= 0 && selected_ < GetCount() ? selected_ : -1;
}

bool Combo::SelectItem(int index, bool) {
  if (index < 0 || index >= GetCount()) return false;
  // Selecting the current index again sends no notification.
  if (index == selected_) return true;
  // The old index comes through GetCurSel, so a stale selected_ is reported as -1. With
  // selectedid="5" and three items, SelectItem(1) sends lparam -1.
  const int old = GetCurSel();
  selected_ = index;
  Invalidate();
  SendNotify("itemselect", static_cast<std::uintptr_t>(index), old);
  return true;
}

std::wstring Combo::GetText() const {
  const Control* item = GetItemAt(GetCurSel());
  return item ? item->GetText() : std::wstring();
}

Rect Combo::GetTextRect() const {
  Rect text = GetPos().Deflated(GetTextStyle().padding);
  // Room for the drawn arrow is reserved only when there is no background image.
  if (GetBkImage().empty()) text.right -= kArrowWidth;
  return text;
}

void Combo::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "selectedid") {
    // Stored unchecked, since the builder applies attributes before the items are added; an
    // unparsable value keeps the old one.
    selected_ = ParseInt(value).value_or(selected_);
  } else {
    Container::SetAttribute(name, value);
  }
}

// The items live in the drop-down, not inside the box.
Control* Combo::FindControlAt(int x, int y) { return Control::FindControlAt(x, y); }

bool Combo::WantsMouseAt(int, int) const { return true; }

void Combo::Activate() {
  if (GetManager()) GetManager()->ShowDropDown(*this);
}

bool Combo::OnKey(unsigned key, unsigned) {
  if (key == Key::kReturn || key == Key::kSpace) {
    Activate();
    return true;
  }
  if (key != Key::kUp && key != Key::kDown) return false;
  // With nothing selected, Down starts at item 0 and Up finds none. At either end nothing changes,
  // but the key is still consumed.
  const int next = NextVisibleItem(GetCurSel(), key == Key::kDown ? 1 : -1);
  if (next >= 0) SelectItem(next);
  return true;
}

int Combo::NextVisibleItem(int from, int step) const {
  for (int i = from + step; i >= 0 && i < GetCount(); i += step) {
    if (GetItemAt(i)->IsVisible()) return i;
  }
  return -1;
}

// Empty, so the items get no position inside the combo's box.
void Combo::ArrangeChildren(const Rect&) {}

}  // namespace ui
