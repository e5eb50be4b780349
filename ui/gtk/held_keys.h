#ifndef UI_GTK_HELD_KEYS_H_
#define UI_GTK_HELD_KEYS_H_

#include <cstdint>
#include <functional>
#include <map>

namespace ui {

// The keys held down, across all of the process's windows. The X server
// repeats a held key as presses without releases, and those presses go to
// whichever window has the focus by then: a box opened by the first press
// must not take the repeats for new presses of its own.
class HeldKeys {
 public:
  // Whether this press only repeats a key that is still held. A key
  // released where no window of ours heard it stays "held" only as long as
  // auto-repeat could explain the next press.
  bool Press(std::uint16_t keycode, std::uint32_t time_ms);
  void Release(std::uint16_t keycode);
  // Forgets the keys that `is_down` says are up: their releases went where
  // no window of ours heard them (to a window that closed on the press).
  void ForgetReleased(const std::function<bool(std::uint16_t)>& is_down);

 private:
  std::map<std::uint16_t, std::uint32_t> last_press_;
};

}  // namespace ui

#endif  // UI_GTK_HELD_KEYS_H_
