#ifndef UI_KEYS_H_
#define UI_KEYS_H_

namespace ui {

// Keys the host hands to a window (WM_KEYDOWN's wparam), numbered as the
// Windows virtual keys the application knows.
enum Key : unsigned {
  kBack = 0x08,
  kTab = 0x09,
  kReturn = 0x0D,
  kEscape = 0x1B,
  kSpace = 0x20,
  kEnd = 0x23,
  kHome = 0x24,
  kLeft = 0x25,
  kUp = 0x26,
  kRight = 0x27,
  kDown = 0x28,
  kDelete = 0x2E,
  // Letters, for shortcuts held with Ctrl.
  kA = 0x41,
  kC = 0x43,
  kX = 0x58,
};

// Modifiers held with a key (WM_KEYDOWN's lparam).
enum KeyModifier : unsigned {
  kShift = 1,
  kControl = 2,
};

}  // namespace ui

#endif  // UI_KEYS_H_
