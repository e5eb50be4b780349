/*
 * Open measures the combo's visible items, places the list below or above the combo, stacks the
 * rows from its top and scrolls the selected item into view. Scrolling moves the row rectangles by
 * the same delta, so they always show where each row is drawn. Open begins with Close, so each
 * opening starts from cleared state, and IsOpen holds only once combo_ is set at the end.
 */
#include "ui/combo_drop_down.h"

#include <algorithm>

#include "ui/combo.h"

namespace ui {

void ComboDropDown::Open(Combo& combo, Size client) {
  Close();
  const Rect box = combo.GetPos();
  std::vector<int> heights;
  for (int i = 0; i < combo.GetCount(); ++i) {
    const Control* item = combo.GetItemAt(i);
    if (!item->IsVisible()) continue;
    // An item without a fixed height takes the combo box's height.
    const int height = item->GetFixedHeight() > 0 ? item->GetFixedHeight() : box.Height();
    rows_.push_back({i, Rect{}});
    heights.push_back(height);
    content_height_ += height;
  }
  // With no visible item, combo_ stays null and the list remains closed.
  if (rows_.empty()) return;
  const int room_below = std::max(0, client.height - box.bottom);
  const int room_above = std::max(0, box.top);
  // Below is chosen when everything fits there or it has at least as much room as above. With
  // client height 600, box 500..524 and content 200, there are 76 pixels below and 500 above, so
  // the list goes above at 300..500.
  const bool below = content_height_ <= room_below || room_below >= room_above;
  const int height = std::min(content_height_, below ? room_below : room_above);
  const int top = below ? box.bottom : box.top - height;
  rect_ = Rect{box.left, top, box.right, top + height};
  int y = top;
  // rows_ and heights were filled together, so index r matches in both.
  for (size_t r = 0; r < rows_.size(); ++r) {
    rows_[r].rect = Rect{box.left, y, box.right, y + heights[r]};
    y += heights[r];
  }
  combo_ = &combo;
  // Starts hot on the selection; with none (-1), ScrollIntoView finds no row and does nothing.
  hot_item_ = combo.GetCurSel();
  ScrollIntoView(hot_item_);
}

void ComboDropDown::Close() {
  combo_ = nullptr;
  rows_.clear();
  rect_ = Rect{};
  content_height_ = 0;
  scroll_ = 0;
  hot_item_ = -1;
}

int ComboDropDown::ItemAt(int x, int y) const {
  // Rows scrolled outside the list rectangle cannot be hit.
  if (!rect_.Contains(x, y)) return -1;
  for (const Row& row : rows_) {
    if (row.rect.Contains(x, y)) return row.item;
  }
  return -1;
}

bool ComboDropDown::SetHotItem(int item, bool scroll_into_view) {
  if (item == hot_item_) return false;
  hot_item_ = item;
  if (scroll_into_view) ScrollIntoView(item);
  return true;
}

bool ComboDropDown::ScrollBy(int pixels) {
  const int before = scroll_;
  ScrollTo(scroll_ + pixels);
  return scroll_ != before;
}

void ComboDropDown::ScrollTo(int pos) {
  // The range is negative when the content is shorter than the list, hence max(0, …).
  pos = std::clamp(pos, 0, std::max(0, GetScrollRange()));
  const int delta = pos - scroll_;
  scroll_ = pos;
  for (Row& row : rows_) {
    row.rect.top -= delta;
    row.rect.bottom -= delta;
  }
}

void ComboDropDown::ScrollIntoView(int item) {
  for (const Row& row : rows_) {
    if (row.item != item) continue;
    // Rows above the list scroll up by a negative delta, rows below scroll down. With the list at
    // 300..500 and a row at 520..544, it scrolls 44 and the row lands at 476..500.
    if (row.rect.top < rect_.top) ScrollBy(row.rect.top - rect_.top);
    if (row.rect.bottom > rect_.bottom) ScrollBy(row.rect.bottom - rect_.bottom);
    return;
  }
}

}  // namespace ui
