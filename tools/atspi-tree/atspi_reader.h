#ifndef TOOLS_ATSPI_TREE_ATSPI_READER_H_
#define TOOLS_ATSPI_TREE_ATSPI_READER_H_

// Another program's accessible objects read through libatspi, as a screen
// reader reads them: every answer is asked of the program at the time.

#include <atspi/atspi.h>

#include <memory>
#include <string>
#include <vector>

namespace atspi_reader {

struct Unref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
// An object of libatspi, released with the pointer.
using Accessible = std::unique_ptr<AtspiAccessible, Unref>;

// Joins the accessibility bus of this session (as DBUS_SESSION_BUS_ADDRESS
// or AT_SPI_BUS_ADDRESS say); false when there is none.
bool Connect();

// The top-level windows of every application on the bus.
std::vector<Accessible> Windows();
std::vector<Accessible> Children(AtspiAccessible* object);

AtspiRole RoleOf(AtspiAccessible* object);
std::string NameOf(AtspiAccessible* object);
std::string DescriptionOf(AtspiAccessible* object);
bool HasState(AtspiAccessible* object, AtspiStateType state);
// The whole text of an object with AtkText; empty without.
std::string TextOf(AtspiAccessible* object);

struct Value {
  double current = 0;
  double min = 0;
  double max = 0;
};
// All zero without AtkValue.
Value ValueOf(AtspiAccessible* object);

// The first object of the subtree of `root`, itself included, depth-first in
// document order, in `role` and, unless `name` is empty, of that name.
Accessible Find(AtspiAccessible* root, AtspiRole role, const std::string& name = {});

// Performs the object's action of that name; false when it has none or
// refused.
bool DoAction(AtspiAccessible* object, const std::string& action);
// Selects child `index` of an object with AtkSelection.
bool Select(AtspiAccessible* object, int index);

// The subtree of `root` as indented lines: role, quoted name, and what the
// role shows (a field's text, a bar's value, a box's check, a dialog's
// description), plus "disabled" or "hidden" where so.
std::string Dump(AtspiAccessible* root);

}  // namespace atspi_reader

#endif  // TOOLS_ATSPI_TREE_ATSPI_READER_H_
