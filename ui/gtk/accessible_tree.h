#ifndef UI_GTK_ACCESSIBLE_TREE_H_
#define UI_GTK_ACCESSIBLE_TREE_H_

#include <gtk/gtk.h>

#include "ui/gtk/accessible_node.h"

namespace ui {

class PaintManager;

// The accessible objects of the controls a window's drawing area shows, for
// screen readers. Nothing is built until a reader asks for the area's
// accessible; from then on every repaint marks the tree stale, and it is
// brought up to date at the loop's next idle turn, or before answering a
// reader, whichever comes first.
class AccessibleTree {
 public:
  // `canvas` is the window's drawing area (see skin_canvas.h).
  AccessibleTree(PaintManager& manager, GtkWidget* canvas);
  AccessibleTree(const AccessibleTree&) = delete;
  AccessibleTree& operator=(const AccessibleTree&) = delete;
  // Every object turns defunct.
  ~AccessibleTree();

  // The canvas's accessible was made: readers are there.
  void Attach(AtkObject* canvas_accessible);
  // Something was repainted, so something may have changed.
  void Invalidate();
  // Catches up with the controls now, if they may have changed.
  void Refresh();

  // The objects right below the canvas's accessible.
  const AccessibleNode::List& GetNodes() const { return nodes_; }
  // Where client pixel (0, 0) is on the screen.
  void GetScreenOrigin(int* x, int* y) const;
  // Does what a click on the node does, as the mouse would; false when the
  // control takes no input now. The tree may be gone when this returns.
  bool Perform(const AccessibleNode& node);

 private:
  static gboolean OnIdle(gpointer self);
  // A dialog is described by the texts it shows.
  void DescribeDialog() const;

  PaintManager& manager_;
  GtkWidget* canvas_;
  AtkObject* canvas_accessible_ = nullptr;  // weak: the canvas owns it
  AccessibleNode::List nodes_;
  bool stale_ = true;
  bool populated_ = false;  // readers learn of the first nodes by asking
  bool refreshing_ = false;
  guint idle_ = 0;
};

}  // namespace ui

#endif  // UI_GTK_ACCESSIBLE_TREE_H_
