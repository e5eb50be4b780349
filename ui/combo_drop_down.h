#ifndef UI_COMBO_DROP_DOWN_H_
#define UI_COMBO_DROP_DOWN_H_

#include <vector>

#include "ui/rect.h"
#include "ui/size.h"

namespace ui {

class Combo;

// The list of an open Combo, drawn by the painter over the window: below the
// combo, or above it when there is more room there. A list taller than that
// room scrolls.
class ComboDropDown {
 public:
  struct Row {
    int item = 0;  // index of the combo's item
    Rect rect;     // where it is drawn now, scrolled; may lie outside GetRect()
  };

  // Lists the combo's visible items within a client area of `client`, the
  // selected one in view.
  void Open(Combo& combo, Size client);
  void Close();
  bool IsOpen() const { return combo_ != nullptr; }
  Combo* GetCombo() const { return combo_; }
  const Rect& GetRect() const { return rect_; }
  const std::vector<Row>& GetRows() const { return rows_; }

  // The combo item under a point, or -1.
  int ItemAt(int x, int y) const;
  int GetHotItem() const { return hot_item_; }
  // true when the hot item changed. The keyboard scrolls it into view; the
  // mouse points at what is in view already.
  bool SetHotItem(int item, bool scroll_into_view = false);

  // Pixels scrolled past the top, and how many can be.
  int GetScrollPos() const { return scroll_; }
  int GetScrollRange() const { return content_height_ - rect_.Height(); }
  // Scrolls by `pixels` (positive: down) within the range; true when it moved.
  bool ScrollBy(int pixels);

 private:
  void ScrollTo(int pos);
  void ScrollIntoView(int item);

  Combo* combo_ = nullptr;
  Rect rect_;
  std::vector<Row> rows_;
  int content_height_ = 0;
  int scroll_ = 0;
  int hot_item_ = -1;
};

}  // namespace ui

#endif  // UI_COMBO_DROP_DOWN_H_
