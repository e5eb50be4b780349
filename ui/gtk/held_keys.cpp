#include "ui/gtk/held_keys.h"

namespace ui {
namespace {

// Longer than any desktop's delay before the first repeat.
constexpr std::uint32_t kRepeatGapMs = 2000;

}  // namespace

bool HeldKeys::Press(std::uint16_t keycode, std::uint32_t time_ms) {
  const auto [at, fresh] = last_press_.try_emplace(keycode, time_ms);
  if (fresh) return false;
  // Server time wraps after 49 days; the difference stays right.
  const bool repeat = time_ms - at->second < kRepeatGapMs;
  at->second = time_ms;
  return repeat;
}

void HeldKeys::Release(std::uint16_t keycode) { last_press_.erase(keycode); }

void HeldKeys::ForgetReleased(const std::function<bool(std::uint16_t)>& is_down) {
  std::erase_if(last_press_, [&is_down](const auto& held) { return !is_down(held.first); });
}

}  // namespace ui
