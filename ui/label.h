#ifndef UI_LABEL_H_
#define UI_LABEL_H_

#include <string>

#include "ui/control.h"

namespace ui {

// A control that draws its text; with `showhtml` the text is inline markup
// whose links can be clicked.
class Label : public Control {
 public:
  explicit Label(std::string class_name = "Label");

  // The control's area minus the text padding.
  Rect GetTextRect() const;
  // Index of the markup link at a point, or -1.
  int LinkAt(int x, int y) const;
  // Where link `index` is drawn; empty when there is no such link.
  Rect GetLinkRect(int index) const;
  // The target of link `index` (its text when the markup gives none).
  std::wstring GetLinkTarget(int index) const;

  // Raises "link" for link `index`, carrying its target.
  void ActivateLink(int index);

  void SetAttribute(std::string_view name, std::string_view value) override;
  // A label that belongs to a control (`for`) takes a click anywhere but on
  // its links, and passes it on.
  bool WantsMouseAt(int x, int y) const override;
  void Activate() override;
  // A label takes the focus for its links: Enter or Space follows the first.
  bool IsFocusable() const override;
  bool OnKey(unsigned key, unsigned modifiers) override;

 private:
  std::wstring for_;  // the name of the control the label belongs to
};

}  // namespace ui

#endif  // UI_LABEL_H_
