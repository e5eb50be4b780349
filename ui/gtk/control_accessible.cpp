/*
 * Defines the ATK object type handed to screen readers for each AccessibleNode. Each instance
 * points to its node; every callback first asks the node's tree to refresh, then answers from the
 * node's description, treating a null node as defunct. The base type implements AtkObject and
 * AtkComponent, and TypeFor registers one subtype per combination of further interfaces a
 * description asks for. Actions never run inside a reader's call but are queued to the next idle
 * turn.
 */
#include "ui/gtk/control_accessible.h"

#include <algorithm>
#include <map>
#include <string>

#include "ui/gtk/accessible_node.h"
#include "ui/edit.h"
#include "ui/gtk/accessible_tree.h"

namespace {

using ui::AccessibleInfo;
using ui::AccessibleNode;

// The AtkObject comes first so an instance casts to and from it; node is set by
// NewControlAccessible and cleared by DetachControlAccessible.
struct UiControlAccessible {
  AtkObject parent;
  AccessibleNode* node;  // nullptr once defunct
};

struct UiControlAccessibleClass {
  AtkObjectClass parent_class;
};

void ComponentInit(AtkComponentIface* iface);

// Every instance gets AtkComponent here; action, text, value and selection are added only on the
// subtypes made in TypeFor.
G_DEFINE_TYPE_WITH_CODE(UiControlAccessible, ui_control_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))

UiControlAccessible* Self(gpointer object) { return static_cast<UiControlAccessible*>(object); }

// The node behind `object` once its tree has caught up with the controls;
// nullptr when the object is defunct.
const AccessibleNode* Fresh(gpointer object) {
  UiControlAccessible* self = Self(object);
  if (self->node) self->node->GetTree().Refresh();
  // self->node is read again after Refresh: if that refresh dropped this object's node, the object
  // was detached and nullptr comes back.
  return self->node;
}

const AccessibleNode* ChildAt(const AccessibleNode* node, gint index) {
  // A null node or an index outside 0 to size - 1, negative ones included, gives nullptr.
  if (!node || index < 0 || static_cast<size_t>(index) >= node->GetChildren().size()) {
    return nullptr;
  }
  return node->GetChildren()[static_cast<size_t>(index)].get();
}

AtkObject* RefObject(const AccessibleNode* node) {
  // The extra reference goes to the caller, as ref_child and ref_selection hand back owned
  // objects.
  return node ? ATK_OBJECT(g_object_ref(node->GetObject())) : nullptr;
}

gboolean PerformNow(gpointer object) {
  // The node is looked up afresh since it may have been removed after the click was queued; the
  // reference taken in PerformLater keeps the object alive until the unref below, even if Perform
  // destroys the tree.
  if (const AccessibleNode* node = Fresh(object)) node->GetTree().Perform(*node);
  g_object_unref(object);
  return G_SOURCE_REMOVE;
}

// Clicks from a reader happen at the loop's next turn: the reader's call must
// be answered first, and a click may run a modal box's loop.
gboolean PerformLater(const AccessibleNode* node) {
  // TRUE only means the click was queued; nodes without an action or not sensitive are refused.
  if (!node || !node->GetInfo().action || !node->GetInfo().Has(ATK_STATE_SENSITIVE)) return FALSE;
  g_idle_add(PerformNow, g_object_ref(node->GetObject()));
  return TRUE;
}

// AtkObject

const gchar* GetName(AtkObject* object) {
  const AccessibleNode* node = Fresh(object);
  // The string lives in the node's description, so the pointer holds only until a refresh replaces
  // it.
  return node ? node->GetInfo().name.c_str() : nullptr;
}

gint GetNChildren(AtkObject* object) {
  const AccessibleNode* node = Fresh(object);
  return node ? static_cast<gint>(node->GetChildren().size()) : 0;
}

AtkObject* RefChild(AtkObject* object, gint index) { return RefObject(ChildAt(Fresh(object), index)); }

gint GetIndexInParent(AtkObject* object) {
  AtkObject* parent = atk_object_get_parent(object);
  if (!parent || !Fresh(object)) return -1;
  // The parent is asked for its children and compared by pointer, which also covers top-level
  // objects whose parent is the canvas's accessible; each child's reference is dropped at once.
  const gint count = atk_object_get_n_accessible_children(parent);
  for (gint i = 0; i < count; ++i) {
    AtkObject* child = atk_object_ref_accessible_child(parent, i);
    if (child) g_object_unref(child);
    if (child == object) return i;
  }
  return -1;
}

AtkStateSet* RefStateSet(AtkObject* object) {
  // The parent class's set, plus one state per bit of the description, or just defunct once the
  // node is gone.
  AtkStateSet* set =
      ATK_OBJECT_CLASS(ui_control_accessible_parent_class)->ref_state_set(object);
  const AccessibleNode* node = Fresh(object);
  if (!node) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  for (int state = 0; state < ATK_STATE_LAST_DEFINED; ++state) {
    const auto s = static_cast<AtkStateType>(state);
    if (node->GetInfo().Has(s)) atk_state_set_add_state(set, s);
  }
  return set;
}

void ui_control_accessible_init(UiControlAccessible* self) { self->node = nullptr; }

void ui_control_accessible_class_init(UiControlAccessibleClass* klass) {
  AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
  object->get_name = GetName;
  object->get_n_children = GetNChildren;
  object->ref_child = RefChild;
  object->get_index_in_parent = GetIndexInParent;
  object->ref_state_set = RefStateSet;
}

// AtkComponent

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coords) {
  *x = *y = *width = *height = 0;
  const AccessibleNode* node = Fresh(component);
  // A defunct object reports a zero box.
  if (!node) return;
  const ui::Rect& box = node->GetInfo().extents;
  int left = box.left;
  int top = box.top;
  // Screen coordinates add the canvas's screen origin; parent coordinates subtract the parent
  // node's top-left, so a box at left 30 in a parent at left 10 gives x 20; top-level nodes and
  // window coordinates keep client pixels.
  if (coords == ATK_XY_SCREEN) {
    int origin_x = 0, origin_y = 0;
    node->GetTree().GetScreenOrigin(&origin_x, &origin_y);
    left += origin_x;
    top += origin_y;
  } else if (coords == ATK_XY_PARENT && node->GetParent()) {
    left -= node->GetParent()->GetInfo().extents.left;
    top -= node->GetParent()->GetInfo().extents.top;
  }
  *x = left;
  *y = top;
  *width = box.Width();
  *height = box.Height();
}

AtkLayer GetLayer(AtkComponent*) { return ATK_LAYER_WIDGET; }

void ComponentInit(AtkComponentIface* iface) {
  iface->get_extents = GetExtents;
  iface->get_layer = GetLayer;
}

// AtkAction

gint GetNActions(AtkAction* action) {
  const AccessibleNode* node = Fresh(action);
  // A node has one action or none, named by its description.
  return node && node->GetInfo().action ? 1 : 0;
}

const gchar* GetActionName(AtkAction* action, gint index) {
  const AccessibleNode* node = Fresh(action);
  return node && index == 0 ? node->GetInfo().action : nullptr;
}

gboolean DoAction(AtkAction* action, gint index) {
  return index == 0 && PerformLater(Fresh(action));
}

void ActionInit(gpointer iface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(iface);
  action->get_n_actions = GetNActions;
  action->get_name = GetActionName;
  action->do_action = DoAction;
}

// AtkSelection: a combo's items, one of which is selected.

gboolean AddSelection(AtkSelection* selection, gint index) {
  // Selecting an item means clicking it, queued like any action; an out-of-range index or an
  // insensitive item fails.
  return PerformLater(ChildAt(Fresh(selection), index));
}

AtkObject* RefSelection(AtkSelection* selection, gint index) {
  const AccessibleNode* node = Fresh(selection);
  // At most one child is selected, so only index 0 can name one.
  return index == 0 && node ? RefObject(node->GetSelectedChild()) : nullptr;
}

gint GetSelectionCount(AtkSelection* selection) {
  const AccessibleNode* node = Fresh(selection);
  return node && node->GetSelectedChild() ? 1 : 0;
}

gboolean IsChildSelected(AtkSelection* selection, gint index) {
  const AccessibleNode* item = ChildAt(Fresh(selection), index);
  return item && item->GetInfo().Has(ATK_STATE_SELECTED);
}

void SelectionInit(gpointer iface, gpointer) {
  auto* selection = static_cast<AtkSelectionIface*>(iface);
  selection->add_selection = AddSelection;
  selection->ref_selection = RefSelection;
  selection->get_selection_count = GetSelectionCount;
  selection->is_child_selected = IsChildSelected;
}

// AtkText: a text field's contents, offsets in characters.

const std::string* TextOf(gpointer object) {
  const AccessibleNode* node = Fresh(object);
  return node ? &node->GetInfo().text : nullptr;
}

gint Length(const std::string& text) {
  return static_cast<gint>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

gchar* GetText(AtkText* object, gint start, gint end) {
  const std::string* text = TextOf(object);
  if (!text) return nullptr;
  const gint length = Length(*text);
  // A negative or too large end means the text's end, and start is clamped to [0, end]; offsets
  // count characters, so "héllo" with (2, -1) gives "llo", newly allocated for the caller.
  if (end < 0 || end > length) end = length;
  return g_utf8_substring(text->c_str(), std::clamp(start, 0, end), end);
}

gint GetCharacterCount(AtkText* object) {
  const std::string* text = TextOf(object);
  return text ? Length(*text) : 0;
}

gunichar GetCharacterAtOffset(AtkText* object, gint offset) {
  const std::string* text = TextOf(object);
  // 0 stands for no character: a defunct object or an offset outside the text.
  if (!text || offset < 0 || offset >= Length(*text)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(text->c_str(), offset));
}

// An editable field's caret, in characters; other texts have none.
gint GetCaretOffset(AtkText* object) {
  const AccessibleNode* node = Fresh(object);
  const auto* edit = node ? ui::As<ui::Edit>(node->GetInfo().control) : nullptr;
  // Read-only edits and controls that are not Edit report -1.
  return edit && !edit->IsReadOnly() ? static_cast<gint>(edit->GetCaret()) : -1;
}

// A word runs from its first character to the next word's; a line (and a
// sentence or paragraph, which the fields do not tell apart) to the next
// line's, its line break included.
gchar* GetStringAtOffset(AtkText* object, gint offset, AtkTextGranularity granularity,
                         gint* start, gint* end) {
  *start = *end = -1;
  const std::string* text = TextOf(object);
  // Failing calls leave start and end at -1.
  if (!text) return nullptr;
  glong length = 0;
  // Decoded to code points so chars can be indexed by character; freed on both exits.
  gunichar* chars = g_utf8_to_ucs4_fast(text->c_str(), static_cast<glong>(text->size()), &length);
  const auto count = static_cast<gint>(length);
  // offset may equal count, the position just past the last character.
  if (offset < 0 || offset > count) {
    g_free(chars);
    return nullptr;
  }
  const auto word_start = [&](gint at) {
    return !g_unichar_isspace(chars[at]) && (at == 0 || g_unichar_isspace(chars[at - 1]));
  };
  gint from = offset;
  // A character is [offset, offset + 1), empty when offset is the text's end.
  gint to = std::min(offset + 1, count);
  // In "ab cd", offset 1 gives the word [0, 3), "ab "; at offset count, from steps back at least
  // once since count is never taken as a word start.
  if (granularity == ATK_TEXT_GRANULARITY_WORD) {
    while (from > 0 && (from == count || !word_start(from))) --from;
    while (to < count && !word_start(to)) ++to;
  } else if (granularity != ATK_TEXT_GRANULARITY_CHAR) {
    while (from > 0 && chars[from - 1] != '\n') --from;
    // Lines search from offset itself: in "ab\ncd", offset 1 gives [0, 3), the first line with its
    // break.
    to = offset;
    while (to < count && chars[to] != '\n') ++to;
    if (to < count) ++to;
  }
  g_free(chars);
  *start = from;
  *end = to;
  return g_utf8_substring(text->c_str(), from, to);
}

void TextInit(gpointer iface, gpointer) {
  auto* text = static_cast<AtkTextIface*>(iface);
  text->get_text = GetText;
  text->get_character_count = GetCharacterCount;
  text->get_character_at_offset = GetCharacterAtOffset;
  text->get_caret_offset = GetCaretOffset;
  text->get_string_at_offset = GetStringAtOffset;
}

// AtkValue: a progress bar's position, through the calls of ATK 2.12 and
// the older ones that the AT-SPI bridge still makes.

void SetNumber(GValue* value, double number) {
  // The caller's value may be set up already, as a double or not at all.
  *value = GValue{};
  g_value_init(value, G_TYPE_DOUBLE);
  g_value_set_double(value, number);
}

void GetCurrentValue(AtkValue* object, GValue* value) {
  const AccessibleNode* node = Fresh(object);
  SetNumber(value, node ? node->GetInfo().value : 0);
}

void GetMinimumValue(AtkValue* object, GValue* value) {
  const AccessibleNode* node = Fresh(object);
  SetNumber(value, node ? node->GetInfo().min : 0);
}

void GetMaximumValue(AtkValue* object, GValue* value) {
  const AccessibleNode* node = Fresh(object);
  SetNumber(value, node ? node->GetInfo().max : 0);
}

// Values are whole numbers, so the step is 1.
void GetMinimumIncrement(AtkValue*, GValue* value) { SetNumber(value, 1); }

void GetValueAndText(AtkValue* object, gdouble* value, gchar** text) {
  const AccessibleNode* node = Fresh(object);
  *value = node ? node->GetInfo().value : 0;
  if (text) *text = nullptr;
}

AtkRange* GetRange(AtkValue* object) {
  const AccessibleNode* node = Fresh(object);
  // The range is new and owned by the caller, with no description.
  return node ? atk_range_new(node->GetInfo().min, node->GetInfo().max, nullptr) : nullptr;
}

void ValueInit(gpointer iface, gpointer) {
  auto* value = static_cast<AtkValueIface*>(iface);
  value->get_current_value = GetCurrentValue;
  value->get_minimum_value = GetMinimumValue;
  value->get_maximum_value = GetMaximumValue;
  value->get_minimum_increment = GetMinimumIncrement;
  value->get_value_and_text = GetValueAndText;
  value->get_range = GetRange;
}

// A subtype of UiControlAccessible per set of further interfaces, made once.
GType TypeFor(unsigned interfaces) {
  const GType base = ui_control_accessible_get_type();
  if (interfaces == 0) return base;
  static std::map<unsigned, GType> types;  // UI thread only
  // Subtypes are keyed by the interface bits: kAction | kText is 3, registered once as
  // UiControlAccessible3 and reused after.
  if (const auto found = types.find(interfaces); found != types.end()) return found->second;

  GTypeQuery query;
  g_type_query(base, &query);
  const std::string name = "UiControlAccessible" + std::to_string(interfaces);
  // The subtype keeps the base's class and instance sizes and has no init functions of its own, so
  // it inherits the base's object and component methods and instance init.
  const GType type =
      g_type_register_static_simple(base, name.c_str(), query.class_size, nullptr,
                                    query.instance_size, nullptr, static_cast<GTypeFlags>(0));
  static const struct {
    unsigned bit;
    GType (*get_type)();
    GInterfaceInfo info;
  } kInterfaces[] = {
      {AccessibleInfo::kAction, atk_action_get_type, {ActionInit, nullptr, nullptr}},
      {AccessibleInfo::kText, atk_text_get_type, {TextInit, nullptr, nullptr}},
      {AccessibleInfo::kValue, atk_value_get_type, {ValueInit, nullptr, nullptr}},
      {AccessibleInfo::kSelection, atk_selection_get_type, {SelectionInit, nullptr, nullptr}},
  };
  for (const auto& entry : kInterfaces) {
    // Each set bit adds its interface, whose init function fills in the interface's methods.
    if (interfaces & entry.bit) g_type_add_interface_static(type, entry.get_type(), &entry.info);
  }
  types.emplace(interfaces, type);
  return type;
}

}  // namespace

namespace ui {

AtkObject* NewControlAccessible(AccessibleNode& node, AtkObject* parent) {
  auto* object = ATK_OBJECT(g_object_new(TypeFor(node.GetInfo().interfaces), nullptr));
  // The node is set before role and parent, so any query made while those are set finds it.
  Self(object)->node = &node;
  atk_object_set_role(object, node.GetInfo().role);
  atk_object_set_parent(object, parent);
  return object;
}

void DetachControlAccessible(AtkObject* object) {
  // The node is cleared before the defunct state is announced, so readers reacting to it find no
  // node behind the object.
  Self(object)->node = nullptr;
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

}  // namespace ui
