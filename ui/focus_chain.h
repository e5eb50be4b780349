#ifndef UI_FOCUS_CHAIN_H_
#define UI_FOCUS_CHAIN_H_

#include "ui/rect.h"

namespace ui {

class Control;

// Whether the keyboard focus may rest on `control` now: focusable, enabled
// and shown through all its ancestors, and at least partly inside the
// client area (a collapsed window hides its lower controls without hiding
// them in the tree).
bool CanTakeFocus(const Control& control, const Rect& client);

// The control Tab (`forward`) or Shift+Tab moves the focus to from
// `current`, in document order and wrapping; the first (or last) one when
// `current` is null or cannot take the focus; nullptr when none can.
Control* NextFocus(Control* root, const Control* current, bool forward, const Rect& client);

}  // namespace ui

#endif  // UI_FOCUS_CHAIN_H_
