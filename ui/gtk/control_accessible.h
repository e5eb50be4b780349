#ifndef UI_GTK_CONTROL_ACCESSIBLE_H_
#define UI_GTK_CONTROL_ACCESSIBLE_H_

#include <atk/atk.h>

namespace ui {

class AccessibleNode;

// The AtkObject of a node, a child of `parent`, answering from the node's
// description (after its tree has caught up with the controls). It has
// AtkComponent and the interfaces the description asks for. The caller owns
// the returned reference.
AtkObject* NewControlAccessible(AccessibleNode& node, AtkObject* parent);

// Cuts the object off its node, which is going away: from then on it is
// defunct and answers nothing.
void DetachControlAccessible(AtkObject* object);

}  // namespace ui

#endif  // UI_GTK_CONTROL_ACCESSIBLE_H_
