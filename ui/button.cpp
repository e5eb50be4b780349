/*
 * Extends Label with a state image, optional hot and pushed text colours, and keyboard activation.
 * OnKey turns Enter and Space into Activate, which raises "click".
 */
#include "ui/button.h"

#include "ui/attribute_values.h"
#include "ui/keys.h"
#include "platform/utf8.h"

namespace ui {

Button::Button(std::string class_name) : Label(std::move(class_name)) {
  // Set at construction, so it is in place before the builder applies the layout's attributes.
  MutableTextStyle().halign = HorizontalAlign::kCenter;
}

void Button::SetStateImage(std::wstring path) {
  state_image_ = std::move(path);
  Invalidate();
}

Color Button::GetStateTextColor(State state) const {
  const TextStyle& style = GetTextStyle();
  switch (state) {
    case State::kHot:
      return hot_text_color_.value_or(style.text_color);
    case State::kPushed:
      // Pushed falls back to hot and then to textcolor, so a skin giving only hottextcolor also
      // uses it while pushed.
      return pushed_text_color_.value_or(hot_text_color_.value_or(style.text_color));
    case State::kDisabled:
      return style.disabled_text_color.value_or(style.text_color);
    case State::kNormal:
      break;
  }
  return style.text_color;
}

void Button::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "stateimage") {
    SetStateImage(platform::FromUtf8(value));
  } else if (name == "hottextcolor") {
    // An unparsable value clears the colour rather than keeping the old one, so the state falls
    // back to textcolor.
    hot_text_color_ = ParseColor(value);
  } else if (name == "pushedtextcolor") {
    pushed_text_color_ = ParseColor(value);
  } else {
    Label::SetAttribute(name, value);
  }
}

// The whole box takes the mouse, whatever the point.
bool Button::WantsMouseAt(int, int) const { return true; }

void Button::Activate() { SendNotify("click"); }

bool Button::OnKey(unsigned key, unsigned) {
  // Other keys return false and are left to the caller; modifiers are ignored.
  if (key != Key::kReturn && key != Key::kSpace) return false;
  Activate();
  return true;
}

}  // namespace ui
