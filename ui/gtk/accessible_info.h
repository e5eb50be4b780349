#ifndef UI_GTK_ACCESSIBLE_INFO_H_
#define UI_GTK_ACCESSIBLE_INFO_H_

#include <atk/atk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/rect.h"

namespace ui {

class Control;
class PaintManager;

// What a screen reader is told of one control, or of one link in a
// control's text: a snapshot of the control tree, compared with the last one
// to tell readers what changed.
struct AccessibleInfo {
  // The ATK interfaces a node has beside AtkComponent, which all have.
  enum Interface : unsigned { kAction = 1, kText = 2, kValue = 4, kSelection = 8 };

  Control* control = nullptr;
  int link = -1;  // the link of the control's markup shown, or -1: the control
  AtkRole role = ATK_ROLE_UNKNOWN;
  unsigned interfaces = 0;
  std::string name;  // UTF-8, as drawn: markup resolved
  std::string text;  // the contents of a text field (kText)
  std::uint64_t states = 0;  // a bit per AtkStateType
  Rect extents;  // client pixels; empty while not drawn (a closed combo's items)
  const char* action = nullptr;  // the one action of kAction
  int value = 0;  // kValue
  int min = 0;
  int max = 0;
  std::vector<AccessibleInfo> children;

  bool Has(AtkStateType state) const { return (states >> state) & 1; }
  // Whether `other` describes the same object, so that its accessible can be
  // kept: the same control (or link) in the same role.
  bool SameObject(const AccessibleInfo& other) const {
    return control == other.control && link == other.link && role == other.role &&
           interfaces == other.interfaces;
  }
};

// The controls of a window worth reading, in document order: those drawn at
// least partly inside the client area; layouts and bare images are left out.
std::vector<AccessibleInfo> DescribeWindow(const PaintManager& manager);

}  // namespace ui

#endif  // UI_GTK_ACCESSIBLE_INFO_H_
