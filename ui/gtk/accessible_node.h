#ifndef UI_GTK_ACCESSIBLE_NODE_H_
#define UI_GTK_ACCESSIBLE_NODE_H_

#include <atk/atk.h>

#include <memory>
#include <vector>

#include "ui/gtk/accessible_info.h"

namespace ui {

class AccessibleTree;

// One accessible object of a window's tree with the description it last
// reported. Newer descriptions are compared with it, and readers are told
// of every difference through the object's signals.
class AccessibleNode {
 public:
  using List = std::vector<std::unique_ptr<AccessibleNode>>;

  // Creates the object (and its children's) under `parent`, unannounced.
  AccessibleNode(AccessibleTree& tree, const AccessibleNode* parent, AtkObject* parent_object,
                 AccessibleInfo info);
  AccessibleNode(const AccessibleNode&) = delete;
  AccessibleNode& operator=(const AccessibleNode&) = delete;
  // The object turns defunct and is released.
  ~AccessibleNode();

  AtkObject* GetObject() const { return object_; }
  AccessibleTree& GetTree() const { return tree_; }
  // nullptr for the nodes right below the window's drawing area.
  const AccessibleNode* GetParent() const { return parent_; }
  const AccessibleInfo& GetInfo() const { return info_; }
  const List& GetChildren() const { return children_; }
  // The child that is selected (a combo's current item), or nullptr.
  const AccessibleNode* GetSelectedChild() const;

  // Makes `nodes`, the children of `parent_object`, follow `wanted`: nodes
  // of the same objects are kept and updated, the others removed or added,
  // each with its children-changed signal unless `announce` is false.
  static void Sync(AccessibleTree& tree, const AccessibleNode* parent, AtkObject* parent_object,
                   List& nodes, std::vector<AccessibleInfo> wanted, bool announce = true);

 private:
  // Takes a newer description of the same object.
  void Update(AccessibleInfo info);

  AccessibleTree& tree_;
  const AccessibleNode* parent_;
  AtkObject* object_;
  AccessibleInfo info_;  // without children: those are in children_
  List children_;
};

}  // namespace ui

#endif  // UI_GTK_ACCESSIBLE_NODE_H_
