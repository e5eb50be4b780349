/*
 * Mirrors successive snapshots of a window's controls as a tree of ATK objects, each node owning
 * one object and its child nodes. Sync walks a new list of descriptions against the existing nodes
 * in order, keeping and updating nodes of the same object and creating or destroying the rest.
 * Update signals only what differs between a kept node's old and new description, after its
 * children are synced.
 */
#include "ui/gtk/accessible_node.h"

#include <utility>

#include "ui/gtk/control_accessible.h"

namespace ui {
namespace {

gint CharCount(const std::string& text) {
  return static_cast<gint>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

// Takes node `index` out of `nodes`, then says so: readers asking the parent
// meanwhile see it gone already.
void Remove(AtkObject* parent_object, AccessibleNode::List& nodes, size_t index, bool announce) {
  // The node is held until the function returns, so its object is still alive when the remove
  // signal names it; it turns defunct only afterwards.
  const std::unique_ptr<AccessibleNode> gone = std::move(nodes[index]);
  nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(index));
  if (announce) {
    g_signal_emit_by_name(parent_object, "children-changed::remove", static_cast<guint>(index),
                          gone->GetObject());
  }
}

}  // namespace

AccessibleNode::AccessibleNode(AccessibleTree& tree, const AccessibleNode* parent,
                               AtkObject* parent_object, AccessibleInfo info)
    : tree_(tree), parent_(parent), info_(std::move(info)) {
  // Children are moved out first, keeping info_ childless, and are built only once object_ exists,
  // because each needs it as its parent object.
  std::vector<AccessibleInfo> children = std::exchange(info_.children, {});
  object_ = NewControlAccessible(*this, parent_object);
  for (AccessibleInfo& child : children) {
    children_.push_back(std::make_unique<AccessibleNode>(tree, this, object_, std::move(child)));
  }
}

AccessibleNode::~AccessibleNode() {
  // Children go first, so they turn defunct before their parent's object does.
  children_.clear();
  DetachControlAccessible(object_);
  g_object_unref(object_);
}

const AccessibleNode* AccessibleNode::GetSelectedChild() const {
  for (const auto& child : children_) {
    if (child->info_.Has(ATK_STATE_SELECTED)) return child.get();
  }
  return nullptr;
}

void AccessibleNode::Sync(AccessibleTree& tree, const AccessibleNode* parent,
                          AtkObject* parent_object, List& nodes,
                          std::vector<AccessibleInfo> wanted, bool announce) {
  size_t at = 0;
  for (AccessibleInfo& info : wanted) {
    // Matching only looks forward from `at`, so a node that moves ahead of others is recreated:
    // nodes [A, B, C] with wanted [A, C, D] keep A, remove B, update C and add D at index 2, while
    // [A, B] with wanted [B, A] removes A, keeps B and adds a new A.
    size_t match = at;
    while (match < nodes.size() && !nodes[match]->info_.SameObject(info)) ++match;
    if (match < nodes.size()) {
      // The objects before the match are gone.
      for (; match > at; --match) Remove(parent_object, nodes, at, announce);
      nodes[at]->Update(std::move(info));
    } else {
      nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(at),
                   std::make_unique<AccessibleNode>(tree, parent, parent_object, std::move(info)));
      if (announce) {
        g_signal_emit_by_name(parent_object, "children-changed::add", static_cast<guint>(at),
                              nodes[at]->object_);
      }
    }
    ++at;
  }
  while (nodes.size() > at) Remove(parent_object, nodes, nodes.size() - 1, announce);
}

void AccessibleNode::Update(AccessibleInfo info) {
  std::vector<AccessibleInfo> children = std::exchange(info.children, {});
  const AccessibleInfo old = std::exchange(info_, std::move(info));
  const AccessibleNode* selected = GetSelectedChild();
  // Taken before Sync, while children_ still holds the old children, and compared by control
  // because Sync may recreate the item's node.
  const Control* was_selected = selected ? selected->info_.control : nullptr;
  Sync(tree_, this, object_, children_, std::move(children));

  if (info_.name != old.name) g_object_notify(G_OBJECT(object_), "accessible-name");
  if (info_.text != old.text) {
    // A text change is reported as the whole old text removed and the whole new text inserted at
    // offset 0, counted in characters.
    g_signal_emit_by_name(object_, "text-remove", 0, CharCount(old.text), old.text.c_str());
    g_signal_emit_by_name(object_, "text-insert", 0, CharCount(info_.text), info_.text.c_str());
  }
  if (info_.value != old.value || info_.min != old.min || info_.max != old.max) {
    g_object_notify(G_OBJECT(object_), "accessible-value");
  }
  if (info_.extents != old.extents) {
    AtkRectangle bounds{info_.extents.left, info_.extents.top, info_.extents.Width(),
                        info_.extents.Height()};
    g_signal_emit_by_name(object_, "bounds-changed", &bounds);
  }
  for (int state = 0; state < ATK_STATE_LAST_DEFINED; ++state) {
    const auto s = static_cast<AtkStateType>(state);
    if (info_.Has(s) != old.Has(s)) atk_object_notify_state_change(object_, s, info_.Has(s));
  }
  selected = GetSelectedChild();
  if ((selected ? selected->info_.control : nullptr) != was_selected) {
    g_signal_emit_by_name(object_, "selection-changed");
  }
}

}  // namespace ui
