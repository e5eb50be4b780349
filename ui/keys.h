#ifndef UI_KEYS_H_
#define UI_KEYS_H_

namespace ui {

// Keys the host hands to a window (WM_KEYDOWN's wparam), numbered as the
// Windows virtual keys the application knows.
enum Key : unsigned {
  kTab = 0x09,
  kReturn = 0x0D,
  kEscape = 0x1B,
  kSpace = 0x20,
};

}  // namespace ui

#endif  // UI_KEYS_H_
