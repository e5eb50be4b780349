/*
 * Builds a flat list of accessibility descriptions of a window's controls, each with an ATK role,
 * a bit set of states, a name and its extents. DescribeWindow starts Describer::Walk at the root,
 * clipped to the client area. The walk skips hidden and clipped-away subtrees, turns a combo into
 * one node with list-item children, descends into other containers, and describes labels and the
 * controls built on them. Names come from the control's own text, then its tooltip, then nearby
 * plain labels found among the parent's children. Every node goes through Node, so all states are
 * computed in one place.
 */
#include "ui/gtk/accessible_info.h"

#include "ui/check_box.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/markup.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/rich_edit.h"
#include "platform/utf8.h"

namespace ui {
namespace {

static_assert(ATK_STATE_LAST_DEFINED < 64, "the states fit one bit each");

constexpr std::uint64_t Bit(AtkStateType state) { return std::uint64_t{1} << state; }

std::string Trimmed(const std::string& text) {
  constexpr char kSpace[] = " \t\r\n";
  // Whitespace-only text gives an empty string; otherwise the text runs from the first to the last
  // non-space character, so "  Next \n" gives "Next".
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

MarkupText Displayed(const Control& control) {
  return DisplayedText(control.GetText(), control.GetTextStyle().show_html);
}

std::string VisibleText(const Control& control) { return Trimmed(Displayed(control).text); }

// A label or running text, not one of the controls built on Label.
bool IsPlainLabel(const Control& control) {
  // Buttons, which include options, as well as edits and progress bars, are excluded because each
  // is described with its own role.
  return As<Label>(&control) && !As<Button>(&control) && !As<Edit>(&control) &&
         !As<Progress>(&control);
}

// The text drawn next to a control without one of its own (a check box and
// its sentence), which names it.
std::string NeighbourText(const Control& control) {
  const auto* parent = As<Container>(control.GetParent());
  if (!parent) return {};
  bool after = false;
  for (int i = 0; i < parent->GetCount(); ++i) {
    const Control& sibling = *parent->GetItemAt(i);
    // Only the first visible sibling after the control counts. If it is not a plain label, the
    // name stays empty, so a label further along is never used.
    if (after && sibling.IsVisible()) return IsPlainLabel(sibling) ? VisibleText(sibling) : "";
    after = after || &sibling == &control;
  }
  return {};
}

// The caption drawn before a control without a name of its own (the path
// field under "Installation Path:", the combo after "Select Language"): the
// plain label just before it, or, with `climb`, just before the row the
// control begins.
std::string CaptionText(const Control& control, bool climb) {
  const Control* at = &control;
  while (const auto* parent = As<Container>(at->GetParent())) {
    const Control* before = nullptr;
    // Finds the last visible sibling before `at`. With climb and no such sibling, the parent
    // becomes `at`, so a field that starts its row takes the caption drawn before that row.
    for (int i = 0; i < parent->GetCount() && parent->GetItemAt(i) != at; ++i) {
      if (parent->GetItemAt(i)->IsVisible()) before = parent->GetItemAt(i);
    }
    if (before) return IsPlainLabel(*before) ? VisibleText(*before) : "";
    if (!climb) return {};
    at = parent;
  }
  return {};
}

std::string ButtonName(const Button& button) {
  std::string name = VisibleText(button);
  // Falls back from the visible text to the tooltip, and for options to the label that follows
  // them.
  if (name.empty()) name = Trimmed(platform::ToUtf8(button.GetToolTip()));
  if (name.empty() && As<Option>(&button)) name = NeighbourText(button);
  return name;
}

AtkRole OptionRole(const Option& option) {
  if (As<CheckBox>(&option)) return ATK_ROLE_CHECK_BOX;
  // An option without a group toggles on its own; an option in a group is a radio button.
  return option.GetGroup().empty() ? ATK_ROLE_TOGGLE_BUTTON : ATK_ROLE_RADIO_BUTTON;
}

class Describer {
 public:
  explicit Describer(const PaintManager& manager) : manager_(manager) {}

  // Adds the nodes of `control` and its subtree drawn within `clip`.
  void Walk(Control& control, const Rect& clip, bool enabled,
            std::vector<AccessibleInfo>& out) const {
    if (!control.IsVisible()) return;
    // Each level clips to its parent's drawn rect, so a control outside any ancestor is left out
    // along with its subtree. A disabled ancestor makes every descendant disabled.
    const Rect drawn = control.GetPos().Intersected(clip);
    if (drawn.IsEmpty()) return;
    enabled = enabled && control.IsEnabled();
    // Combo is checked first, so its items are described only by DescribeCombo.
    if (auto* combo = As<Combo>(&control)) {
      out.push_back(DescribeCombo(*combo, enabled));
    } else if (auto* container = As<Container>(&control)) {
      for (int i = 0; i < container->GetCount(); ++i) {
        Walk(*container->GetItemAt(i), drawn, enabled, out);
      }
    } else if (auto* label = As<Label>(&control)) {
      AccessibleInfo info = DescribeLabel(*label, enabled);
      // A blank label comes back as a default AccessibleInfo, and this check drops it.
      if (info.role != ATK_ROLE_UNKNOWN) out.push_back(std::move(info));
    }
  }

 private:
  AccessibleInfo Node(Control& control, AtkRole role, unsigned interfaces, bool enabled,
                      bool showing, Rect extents) const {
    AccessibleInfo info;
    info.control = &control;
    info.role = role;
    info.interfaces = interfaces;
    info.extents = extents;
    if (interfaces & AccessibleInfo::kAction) {
      // Combo boxes expose the action "press"; every other node with an action exposes "click".
      info.action = role == ATK_ROLE_COMBO_BOX ? "press" : "click";
    }
    info.states = States(info, enabled, showing);
    return info;
  }

  // Every state of every node is decided here.
  std::uint64_t States(const AccessibleInfo& info, bool enabled, bool showing) const {
    const Control& control = *info.control;
    std::uint64_t states = Bit(ATK_STATE_VISIBLE);
    if (showing) states |= Bit(ATK_STATE_SHOWING);
    if (enabled) states |= Bit(ATK_STATE_ENABLED) | Bit(ATK_STATE_SENSITIVE);
    // List items never report focus, even when the manager's focus rests on them.
    if (manager_.GetFocus() == &control && info.role != ATK_ROLE_LIST_ITEM) {
      states |= Bit(ATK_STATE_FOCUSED);
    }
    switch (info.role) {
      case ATK_ROLE_CHECK_BOX:
      case ATK_ROLE_RADIO_BUTTON:
      case ATK_ROLE_TOGGLE_BUTTON:
        states |= Bit(ATK_STATE_CHECKABLE) | Bit(ATK_STATE_FOCUSABLE);
        // These three roles come only from OptionRole, so the control here is an Option.
        if (As<Option>(&control)->IsSelected()) states |= Bit(ATK_STATE_CHECKED);
        break;
      case ATK_ROLE_PUSH_BUTTON:
      case ATK_ROLE_LINK:
        states |= Bit(ATK_STATE_FOCUSABLE);
        break;
      case ATK_ROLE_COMBO_BOX:
        states |= Bit(ATK_STATE_FOCUSABLE) | Bit(ATK_STATE_EXPANDABLE);
        // The combo counts as expanded while the manager's drop-down belongs to it.
        if (manager_.GetDropDown().GetCombo() == &control) states |= Bit(ATK_STATE_EXPANDED);
        break;
      case ATK_ROLE_LIST_ITEM: {
        const auto* combo = As<Combo>(control.GetParent());
        states |= Bit(ATK_STATE_SELECTABLE);
        if (combo && combo->GetItemAt(combo->GetCurSel()) == &control) {
          states |= Bit(ATK_STATE_SELECTED);
        }
        break;
      }
      case ATK_ROLE_ENTRY:
      case ATK_ROLE_TEXT: {
        // The entry and text roles are given only to Edit controls. Read-only fields are neither
        // editable nor focusable, which matches Edit::IsFocusable.
        const bool read_only = As<Edit>(&control)->IsReadOnly();
        states |= Bit(read_only ? ATK_STATE_READ_ONLY : ATK_STATE_EDITABLE);
        if (!read_only) states |= Bit(ATK_STATE_FOCUSABLE);
        states |= Bit(info.role == ATK_ROLE_ENTRY ? ATK_STATE_SINGLE_LINE : ATK_STATE_MULTI_LINE);
        break;
      }
      default:
        break;
    }
    return states;
  }

  AccessibleInfo DescribeLabel(Label& label, bool enabled) const {
    using I = AccessibleInfo;
    const Rect box = label.GetPos();
    // Option is checked before Button because every option is also a button; in the other order,
    // check boxes would be reported as push buttons.
    if (auto* option = As<Option>(&label)) {
      AccessibleInfo info = Node(label, OptionRole(*option), I::kAction, enabled, true, box);
      info.name = ButtonName(*option);
      return info;
    }
    if (auto* button = As<Button>(&label)) {
      AccessibleInfo info = Node(label, ATK_ROLE_PUSH_BUTTON, I::kAction, enabled, true, box);
      info.name = ButtonName(*button);
      return info;
    }
    if (auto* progress = As<Progress>(&label)) {
      AccessibleInfo info = Node(label, ATK_ROLE_PROGRESS_BAR, I::kValue, enabled, true, box);
      info.name = VisibleText(label);
      if (info.name.empty()) info.name = Trimmed(platform::ToUtf8(label.GetToolTip()));
      info.value = progress->GetValue();
      info.min = progress->GetMinValue();
      info.max = progress->GetMaxValue();
      return info;
    }
    if (As<Edit>(&label)) {
      // A RichEdit is an Edit too; it takes the multi-line text role.
      const AtkRole role = As<RichEdit>(&label) ? ATK_ROLE_TEXT : ATK_ROLE_ENTRY;
      AccessibleInfo info = Node(label, role, I::kText, enabled, true, box);
      info.name = Trimmed(platform::ToUtf8(label.GetToolTip()));
      // Only single-line entries climb to a caption before their row.
      if (info.name.empty() && role == ATK_ROLE_ENTRY) info.name = CaptionText(label, true);
      info.text = Displayed(label).text;
      return info;
    }
    const MarkupText shown = Displayed(label);
    if (Trimmed(shown.text).empty()) return {};
    AccessibleInfo info = Node(label, ATK_ROLE_LABEL, 0, enabled, true, box);
    info.name = Trimmed(shown.text);
    // Each markup link becomes a child LINK node that stores its index and is named by its slice
    // of the displayed text: link [6, 10) of "Visit site now" is named "site".
    for (size_t i = 0; i < shown.links.size(); ++i) {
      const MarkupText::Link& link = shown.links[i];
      const int index = static_cast<int>(i);
      AccessibleInfo node =
          Node(label, ATK_ROLE_LINK, I::kAction, enabled, true, label.GetLinkRect(index));
      node.link = index;
      node.name = Trimmed(shown.text.substr(link.start, link.end - link.start));
      info.children.push_back(std::move(node));
    }
    return info;
  }

  // The combo and its visible items, drawn only while its drop-down is open.
  AccessibleInfo DescribeCombo(Combo& combo, bool enabled) const {
    using I = AccessibleInfo;
    AccessibleInfo info =
        Node(combo, ATK_ROLE_COMBO_BOX, I::kAction | I::kSelection, enabled, true, combo.GetPos());
    // Named as a field is; its value is the selected item.
    info.name = Trimmed(platform::ToUtf8(combo.GetToolTip()));
    // Without a tooltip, a combo takes a caption only from a sibling in its own container, since
    // climb is false.
    if (info.name.empty()) info.name = CaptionText(combo, false);
    const ComboDropDown& drop_down = manager_.GetDropDown();
    const bool open = drop_down.GetCombo() == &combo;
    for (int i = 0; i < combo.GetCount(); ++i) {
      Control& item = *combo.GetItemAt(i);
      if (!item.IsVisible()) continue;
      // The row rect is filled only while the drop-down is open for this combo; while it is
      // closed, items keep an empty rect and are marked not showing.
      Rect row;
      for (const ComboDropDown::Row& r : drop_down.GetRows()) {
        if (open && r.item == i) row = r.rect;
      }
      AccessibleInfo node = Node(item, ATK_ROLE_LIST_ITEM, I::kAction, enabled, open, row);
      node.name = VisibleText(item);
      info.children.push_back(std::move(node));
    }
    return info;
  }

  const PaintManager& manager_;
};

}  // namespace

std::vector<AccessibleInfo> DescribeWindow(const PaintManager& manager) {
  std::vector<AccessibleInfo> nodes;
  if (Control* root = manager.GetRoot()) {
    const Size client = manager.GetClientSize();
    // The walk starts enabled and clipped to the whole client area.
    Describer(manager).Walk(*root, Rect{0, 0, client.width, client.height}, true, nodes);
  }
  return nodes;
}

}  // namespace ui
