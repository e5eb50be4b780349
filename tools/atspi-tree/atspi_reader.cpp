/*
 * Wraps libatspi calls that read and drive another program's accessibility tree; every answer is
 * asked over the bus at call time, with the timeout Connect sets, so Connect comes first. Objects
 * libatspi returns are held in Accessible, which unrefs them, while interface objects and state
 * sets are unref'd inside the function that got them. Dump walks a subtree through Children and
 * the per-object queries, writing one indented line per object.
 */
#include "atspi_reader.h"

#include <sstream>

namespace atspi_reader {
namespace {

// Takes a string libatspi returns; errors read as empty.
std::string Take(gchar* text, GError* error) {
  // On failure text may be null and the error set; the error is freed and an empty string
  // returned, and the text is freed after being copied into the result.
  if (error) g_error_free(error);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

// Answers may take long on a loaded machine; a dead program ends them.
constexpr gint kCallTimeoutMs = 10000;

void DumpInto(AtspiAccessible* object, int depth, std::ostringstream& out) {
  const AtspiRole role = RoleOf(object);
  // Two spaces per level: an object at depth 3 is indented by 6.
  out << std::string(static_cast<size_t>(depth) * 2, ' ')
      << Take(atspi_role_get_name(role), nullptr) << " \"" << NameOf(object) << '"';
  if (role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_TEXT) out << " text=\"" << TextOf(object) << '"';
  if (role == ATSPI_ROLE_PROGRESS_BAR) {
    const Value value = ValueOf(object);
    out << " value=" << value.current << " of " << value.min << ".." << value.max;
  }
  if (role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_RADIO_BUTTON ||
      role == ATSPI_ROLE_TOGGLE_BUTTON) {
    out << (HasState(object, ATSPI_STATE_CHECKED) ? " checked" : " unchecked");
  }
  if (role == ATSPI_ROLE_LIST_ITEM && HasState(object, ATSPI_STATE_SELECTED)) out << " selected";
  if (role == ATSPI_ROLE_DIALOG) out << " description=\"" << DescriptionOf(object) << '"';
  if (!HasState(object, ATSPI_STATE_ENABLED)) out << " disabled";
  if (!HasState(object, ATSPI_STATE_SHOWING)) out << " hidden";
  out << '\n';
  // Each child is dumped one level deeper and released when the loop moves on.
  for (const Accessible& child : Children(object)) DumpInto(child.get(), depth + 1, out);
}

}  // namespace

bool Connect() {
  // The same timeout for both libatspi call timeouts; atspi_init returns 0 or 1 on success, so
  // both are accepted.
  atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
  return atspi_init() <= 1 && atspi_get_a11y_bus() != nullptr;
}

std::vector<Accessible> Windows() {
  std::vector<Accessible> windows;
  Accessible desktop(atspi_get_desktop(0));
  if (!desktop) return windows;
  // Applications sit under the desktop and windows under each application; each window is moved
  // out before its application is released.
  for (Accessible& app : Children(desktop.get())) {
    for (Accessible& window : Children(app.get())) windows.push_back(std::move(window));
  }
  return windows;
}

std::vector<Accessible> Children(AtspiAccessible* object) {
  std::vector<Accessible> children;
  // A negative count from an error runs the loop zero times; null children are skipped, so
  // positions in the result can differ from indices.
  const gint count = atspi_accessible_get_child_count(object, nullptr);
  for (gint i = 0; i < count; ++i) {
    Accessible child(atspi_accessible_get_child_at_index(object, i, nullptr));
    if (child) children.push_back(std::move(child));
  }
  return children;
}

AtspiRole RoleOf(AtspiAccessible* object) {
  return atspi_accessible_get_role(object, nullptr);
}

std::string NameOf(AtspiAccessible* object) {
  GError* error = nullptr;
  gchar* name = atspi_accessible_get_name(object, &error);
  return Take(name, error);
}

std::string DescriptionOf(AtspiAccessible* object) {
  GError* error = nullptr;
  gchar* description = atspi_accessible_get_description(object, &error);
  return Take(description, error);
}

bool HasState(AtspiAccessible* object, AtspiStateType state) {
  AtspiStateSet* states = atspi_accessible_get_state_set(object);
  // Without a state set the object counts as lacking the state.
  const bool has = states && atspi_state_set_contains(states, state);
  if (states) g_object_unref(states);
  return has;
}

std::string TextOf(AtspiAccessible* object) {
  AtspiText* text = atspi_accessible_get_text_iface(object);
  if (!text) return {};
  GError* error = nullptr;
  // The range 0 to -1 asks for the text up to its end.
  gchar* contents = atspi_text_get_text(text, 0, -1, &error);
  g_object_unref(text);
  return Take(contents, error);
}

Value ValueOf(AtspiAccessible* object) {
  AtspiValue* value = atspi_accessible_get_value_iface(object);
  if (!value) return {};
  const Value result{atspi_value_get_current_value(value, nullptr),
                     atspi_value_get_minimum_value(value, nullptr),
                     atspi_value_get_maximum_value(value, nullptr)};
  g_object_unref(value);
  return result;
}

Accessible Find(AtspiAccessible* root, AtspiRole role, const std::string& name) {
  if (RoleOf(root) == role && (name.empty() || NameOf(root) == name)) {
    // The extra reference lets the returned Accessible own its object apart from the caller's
    // root.
    return Accessible(ATSPI_ACCESSIBLE(g_object_ref(root)));
  }
  for (const Accessible& child : Children(root)) {
    // The first match in depth-first order is returned, and the search stops there.
    if (Accessible found = Find(child.get(), role, name)) return found;
  }
  return nullptr;
}

bool DoAction(AtspiAccessible* object, const std::string& action) {
  AtspiAction* actions = atspi_accessible_get_action_iface(object);
  if (!actions) return false;
  bool done = false;
  const gint count = atspi_action_get_n_actions(actions, nullptr);
  // Tries each action with that name in order until one reports success.
  for (gint i = 0; i < count && !done; ++i) {
    if (Take(atspi_action_get_action_name(actions, i, nullptr), nullptr) == action) {
      done = atspi_action_do_action(actions, i, nullptr);
    }
  }
  g_object_unref(actions);
  return done;
}

bool Select(AtspiAccessible* object, int index) {
  AtspiSelection* selection = atspi_accessible_get_selection_iface(object);
  if (!selection) return false;
  const bool done = atspi_selection_select_child(selection, index, nullptr);
  g_object_unref(selection);
  return done;
}

std::string Dump(AtspiAccessible* root) {
  std::ostringstream out;
  DumpInto(root, 0, out);
  return out.str();
}

}  // namespace atspi_reader
