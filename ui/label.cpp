/*
 * A text control whose markup links can be hit-tested, focused and followed, and which can pass
 * its activation on to the control its `for` attribute names. LinkAt and GetLinkRect lay out the
 * text afresh on each call, and GetLinkTarget reparses it, so their results always follow the
 * current text and style.
 */
#include "ui/label.h"

#include "ui/keys.h"
#include "ui/markup.h"
#include "ui/notify.h"
#include "ui/paint_manager.h"
#include "ui/text_layout.h"
#include "platform/utf8.h"

namespace ui {

Label::Label(std::string class_name) : Control(std::move(class_name)) {}

Rect Label::GetTextRect() const { return GetPos().Deflated(GetTextStyle().padding); }

int Label::LinkAt(int x, int y) const {
  if (!GetTextStyle().show_html || !GetManager()) return -1;
  const TextLayout layout(*GetManager(), GetText(), GetTextStyle(), GetTextRect());
  return layout.LinkAt(x, y);
}

Rect Label::GetLinkRect(int index) const {
  if (!GetTextStyle().show_html || !GetManager()) return {};
  const TextLayout layout(*GetManager(), GetText(), GetTextStyle(), GetTextRect());
  return layout.LinkRect(index);
}

std::wstring Label::GetLinkTarget(int index) const {
  const MarkupText markup = ParseMarkup(GetText());
  // Indices out of range, including -1 from LinkAt, give an empty target.
  if (index < 0 || static_cast<size_t>(index) >= markup.links.size()) return {};
  return markup.links[static_cast<size_t>(index)].target;
}

void Label::ActivateLink(int index) {
  if (!GetManager()) return;
  ui::Notify msg{"link", this, static_cast<std::uintptr_t>(index), 0, GetLinkTarget(index)};
  GetManager()->SendNotify(msg);
}

void Label::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "for") {
    for_ = platform::FromUtf8(value);
  } else {
    Control::SetAttribute(name, value);
  }
}

bool Label::WantsMouseAt(int x, int y) const { return !for_.empty() || LinkAt(x, y) >= 0; }

void Label::Activate() {
  if (for_.empty() || !GetManager()) return;
  Control* owner = GetManager()->FindControl(for_);
  // A label that names itself is skipped, so Activate does not call itself again.
  if (owner && owner != this && owner->TakesInput()) owner->Activate();
}

bool Label::IsFocusable() const {
  return GetTextStyle().show_html && !ParseMarkup(GetText()).links.empty();
}

bool Label::OnKey(unsigned key, unsigned) {
  if ((key != Key::kReturn && key != Key::kSpace) || !IsFocusable()) return false;
  // Keys always follow link 0, the first link in the text.
  ActivateLink(0);
  return true;
}

}  // namespace ui
