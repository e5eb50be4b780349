/*
 * Owns the top-level accessible nodes under a window's drawing area and decides when to rebuild
 * them from DescribeWindow. Repaints only mark the tree stale and queue one idle callback;
 * Refresh, run from that callback or from any reader query, syncs the nodes and then rewrites a
 * dialog's description. The first sync after Attach is unannounced.
 */
#include "ui/gtk/accessible_tree.h"

#include <string>

#include "ui/combo.h"
#include "ui/gtk/skin_canvas.h"
#include "ui/paint_manager.h"

namespace ui {

AccessibleTree::AccessibleTree(PaintManager& manager, GtkWidget* canvas)
    : manager_(manager), canvas_(canvas) {
  SetCanvasTree(canvas_, this);
}

AccessibleTree::~AccessibleTree() {
  // A pending idle callback holds `this`, so it is removed before the tree goes.
  if (idle_ != 0) g_source_remove(idle_);
  // Detached first: a reader answering the nodes' last signals must not
  // reach a tree that is being torn down.
  SetCanvasTree(canvas_, nullptr);
  nodes_.clear();
  if (canvas_accessible_) {
    g_object_remove_weak_pointer(G_OBJECT(canvas_accessible_),
                                 reinterpret_cast<gpointer*>(&canvas_accessible_));
  }
}

void AccessibleTree::Attach(AtkObject* canvas_accessible) {
  canvas_accessible_ = canvas_accessible;
  // The weak pointer clears canvas_accessible_ if the canvas's accessible is finalized first,
  // which stops later refreshes and idle scheduling.
  g_object_add_weak_pointer(G_OBJECT(canvas_accessible_),
                            reinterpret_cast<gpointer*>(&canvas_accessible_));
  stale_ = true;
}

void AccessibleTree::Invalidate() {
  stale_ = true;
  // At most one idle is queued; before Attach none is, but stale_ stays set so the first query
  // builds the tree.
  if (canvas_accessible_ && idle_ == 0) idle_ = g_idle_add(OnIdle, this);
}

gboolean AccessibleTree::OnIdle(gpointer self) {
  auto* tree = static_cast<AccessibleTree*>(self);
  // Cleared before Refresh, so a repaint during it can queue a new idle.
  tree->idle_ = 0;
  tree->Refresh();
  return G_SOURCE_REMOVE;
}

void AccessibleTree::Refresh() {
  // Readers called from the signals sent below see the tree as it is then.
  if (!stale_ || refreshing_ || !canvas_accessible_) return;
  // stale_ is cleared and refreshing_ set before syncing, so a reader query made from a signal
  // during Sync returns at once instead of re-entering it.
  stale_ = false;
  refreshing_ = true;
  AccessibleNode::Sync(*this, nullptr, canvas_accessible_, nodes_, DescribeWindow(manager_),
                       populated_);
  populated_ = true;
  DescribeDialog();
  refreshing_ = false;
}

void AccessibleTree::DescribeDialog() const {
  AtkObject* window = gtk_widget_get_accessible(gtk_widget_get_toplevel(canvas_));
  if (atk_object_get_role(window) != ATK_ROLE_DIALOG) return;
  std::string description;
  for (const auto& node : nodes_) {
    const AccessibleInfo& info = node->GetInfo();
    const bool message = info.role == ATK_ROLE_TEXT && info.Has(ATK_STATE_READ_ONLY);
    const std::string& text = message ? info.text : info.name;
    // Only top-level labels' names and read-only text fields' contents count, joined by newlines;
    // the description is set only when it differs.
    if (text.empty() || (!message && info.role != ATK_ROLE_LABEL)) continue;
    if (!description.empty()) description += '\n';
    description += text;
  }
  const gchar* current = atk_object_get_description(window);
  if (description != (current ? current : "")) {
    atk_object_set_description(window, description.c_str());
  }
}

void AccessibleTree::GetScreenOrigin(int* x, int* y) const {
  *x = *y = 0;
  if (GdkWindow* window = gtk_widget_get_window(canvas_)) gdk_window_get_origin(window, x, y);
}

bool AccessibleTree::Perform(const AccessibleNode& node) {
  // The node and this tree may go while the click runs (a close button).
  const AccessibleInfo& info = node.GetInfo();
  // The control is taken before clicking since the node may be destroyed meanwhile; a list item is
  // picked by its index in the parent combo, and false comes back if it is not found there.
  Control& control = *info.control;
  if (info.role != ATK_ROLE_LIST_ITEM) return manager_.Click(control, info.link);
  auto* combo = As<Combo>(control.GetParent());
  for (int i = 0; combo && i < combo->GetCount(); ++i) {
    if (combo->GetItemAt(i) == &control) return manager_.PickItem(*combo, i);
  }
  return false;
}

}  // namespace ui
