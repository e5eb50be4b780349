#include "ui/edit.h"

#include <algorithm>

#include "ui/attribute_values.h"
#include "ui/keys.h"
#include "ui/paint_manager.h"
#include "ui/text_layout.h"
#include "platform/utf8.h"

namespace ui {

Edit::Edit(std::string class_name) : Label(std::move(class_name)) {}

void Edit::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  Invalidate();
}

void Edit::SetText(std::wstring text) {
  caret_ = text.size();
  Label::SetText(std::move(text));
}

void Edit::SetCaretAt(int x, int y) {
  if (!GetManager()) return;
  const std::wstring text = GetText();
  const TextLayout layout(*GetManager(), text, GetTextStyle(), GetScrolledTextRect());
  MoveCaret(CharsBefore(text, layout.IndexAt(x, y)));
}

std::size_t Edit::CharsBefore(const std::wstring& text, int byte) {
  const std::string utf8 = platform::ToUtf8(text);
  const auto bytes = static_cast<std::size_t>(std::max(0, byte));
  return platform::FromUtf8(std::string_view(utf8).substr(0, bytes)).size();
}

int Edit::CaretByte() const {
  const std::wstring text = GetText();
  return static_cast<int>(platform::ToUtf8(text.substr(0, std::min(caret_, text.size()))).size());
}

Rect Edit::GetScrolledTextRect() const {
  const Rect box = GetTextRect();
  if (!GetManager() || GetManager()->GetFocus() != this || read_only_) return box;
  const int caret_x =
      TextLayout(*GetManager(), GetText(), GetTextStyle(), box).CaretRect(CaretByte()).left;
  const int shift = std::max(0, caret_x - (box.right - 1));
  return Rect{box.left - shift, box.top, box.right, box.bottom};
}

Rect Edit::GetCaretRect() const {
  if (!GetManager()) return {};
  return TextLayout(*GetManager(), GetText(), GetTextStyle(), GetScrolledTextRect())
      .CaretRect(CaretByte());
}

void Edit::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "readonly") {
    SetReadOnly(ParseBool(value).value_or(read_only_));
  } else if (name == "maxchar") {
    max_char_ = std::max(0, ParseInt(value).value_or(max_char_));
  } else {
    Label::SetAttribute(name, value);
  }
}

// Over a field the mouse places the caret; it never drags the window.
bool Edit::WantsMouseAt(int, int) const { return true; }

// Steps follow the script as drawn, so they are asked of the laid-out text.
bool Edit::OnKey(unsigned key, unsigned) {
  if (read_only_ || !GetManager()) return false;
  std::wstring text = GetText();
  const std::size_t caret = std::min(caret_, text.size());
  const TextLayout layout(*GetManager(), text, GetTextStyle(), GetScrolledTextRect());
  const int byte = CaretByte();
  switch (key) {
    case Key::kLeft:
    case Key::kRight:
      MoveCaret(CharsBefore(text, layout.StepVisually(byte, key == Key::kLeft ? -1 : 1)));
      return true;
    case Key::kHome:
      MoveCaret(0);
      return true;
    case Key::kEnd:
      MoveCaret(text.size());
      return true;
    case Key::kBack: {
      const std::size_t from = CharsBefore(text, layout.BackspaceStart(byte));
      if (from < caret) {
        text.erase(from, caret - from);
        Edited(std::move(text), from);
      }
      return true;
    }
    case Key::kDelete: {
      const std::size_t to = CharsBefore(text, layout.NextGraphemeEnd(byte));
      if (to > caret) {
        text.erase(caret, to - caret);
        Edited(std::move(text), caret);
      }
      return true;
    }
    default:
      return false;
  }
}

bool Edit::OnTextInput(std::wstring_view typed) {
  if (read_only_) return false;
  std::wstring insert;
  // A one-line field: line breaks and other control characters stay out.
  for (const wchar_t c : typed) {
    if (c >= 0x20 && c != 0x7F) insert.push_back(c);
  }
  std::wstring text = GetText();
  const std::size_t room =
      text.size() < static_cast<std::size_t>(max_char_) ? max_char_ - text.size() : 0;
  insert.resize(std::min(insert.size(), room));
  if (insert.empty()) return true;
  const std::size_t caret = std::min(caret_, text.size());
  text.insert(caret, insert);
  Edited(std::move(text), caret + insert.size());
  return true;
}

void Edit::Edited(std::wstring text, std::size_t caret) {
  Label::SetText(std::move(text));
  MoveCaret(caret);
  SendNotify("textchanged");
}

void Edit::MoveCaret(std::size_t caret) {
  caret_ = caret;
  Invalidate();
}

}  // namespace ui
