/*
 * Decides the keyboard focus order. CanTakeFocus admits focusable, input-taking controls that
 * overlap the client rect. NextFocus gathers them in tree order through FindControlIf and steps
 * through that list, wrapping at the end.
 */
#include "ui/focus_chain.h"

#include <algorithm>
#include <vector>

#include "ui/control.h"

namespace ui {

bool CanTakeFocus(const Control& control, const Rect& client) {
  const Rect pos = control.GetPos();
  // The comparisons are strict, so a control that only touches a client edge counts as off screen.
  const bool on_screen = pos.left < client.right && pos.right > client.left &&
                         pos.top < client.bottom && pos.bottom > client.top;
  return control.IsFocusable() && control.TakesInput() && on_screen;
}

Control* NextFocus(Control* root, const Control* current, bool forward, const Rect& client) {
  if (!root) return nullptr;
  std::vector<Control*> chain;
  root->FindControlIf([&](Control& c) {
    if (CanTakeFocus(c, client)) chain.push_back(&c);
    // Returning false keeps FindControlIf walking the whole tree.
    return false;
  });
  if (chain.empty()) return nullptr;
  if (!forward) std::reverse(chain.begin(), chain.end());
  const auto it = std::find(chain.begin(), chain.end(), current);
  if (it == chain.end() || std::next(it) == chain.end()) return chain.front();
  return *std::next(it);
}

}  // namespace ui
