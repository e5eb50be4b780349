/*
 * Implements a one-line text field on top of Label, tracking a caret and an anchor as character
 * counts into the label's text. TextLayout counts in UTF-8 bytes, so ByteOf turns character counts
 * into byte offsets and CharsBefore turns the layout's byte answers back into characters. Keys,
 * typing and shortcuts end in MoveCaret for movement and in ReplaceSelection for edits. Only edits
 * through Edited raise "textchanged"; SetText resets the caret without a notification. Every
 * layout is built on the scrolled text rect, so painting, clicks and key steps agree on positions.
 */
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
  // Caret and anchor are set before the text changes, so the repaint requested by the text change
  // already sees them.
  caret_ = anchor_ = text.size();
  Label::SetText(std::move(text));
}

std::pair<std::size_t, std::size_t> Edit::GetSelection() const {
  const std::size_t size = GetText().size();
  // Both ends are clamped to the current text size, so a stale caret or anchor past the end never
  // indexes out of range: anchor 8 and caret 3 on a 5-character text give [3, 5).
  const std::size_t a = std::min(anchor_, size);
  const std::size_t b = std::min(caret_, size);
  return {std::min(a, b), std::max(a, b)};
}

std::wstring Edit::GetSelectedText() const {
  const auto [first, last] = GetSelection();
  return GetText().substr(first, last - first);
}

void Edit::SelectAll() {
  anchor_ = 0;
  MoveCaret(GetText().size(), true);
}

void Edit::SetCaretAt(int x, int y, bool extend) {
  if (!GetManager()) return;
  const std::wstring text = GetText();
  const TextLayout layout(*GetManager(), text, GetTextStyle(), GetScrolledTextRect());
  // IndexAt answers a UTF-8 byte offset, which CharsBefore turns into the character count the
  // caret holds.
  MoveCaret(CharsBefore(text, layout.IndexAt(x, y)), extend);
}

void Edit::SelectWordAt(int x, int y) {
  if (!GetManager()) return;
  const std::wstring text = GetText();
  const TextLayout layout(*GetManager(), text, GetTextStyle(), GetScrolledTextRect());
  const auto [first, last] = layout.WordAround(layout.IndexAt(x, y));
  // The first move collapses the selection at the word start, and the second extends it to the
  // word end, which leaves the caret after the word.
  MoveCaret(CharsBefore(text, first));
  MoveCaret(CharsBefore(text, last), true);
}

std::size_t Edit::CharsBefore(const std::wstring& text, int byte) {
  const std::string utf8 = platform::ToUtf8(text);
  const auto bytes = static_cast<std::size_t>(std::max(0, byte));
  // Converts the whole text to UTF-8, cuts it at the byte offset and counts the wide characters
  // decoded from that prefix. A negative offset counts as 0, and an offset past the end gives the
  // whole text.
  return platform::FromUtf8(std::string_view(utf8).substr(0, bytes)).size();
}

int Edit::ByteOf(std::size_t chars) const {
  const std::wstring text = GetText();
  // Counts past the end are clamped to the text length.
  return static_cast<int>(platform::ToUtf8(text.substr(0, std::min(chars, text.size()))).size());
}

Rect Edit::GetScrolledTextRect() const {
  const Rect box = GetTextRect();
  // Unfocused or read-only fields never scroll.
  if (!GetManager() || GetManager()->GetFocus() != this || read_only_) return box;
  const int caret_x =
      TextLayout(*GetManager(), GetText(), GetTextStyle(), box).CaretRect(ByteOf(caret_)).left;
  // The rect scrolls only as far as needed to keep the caret inside the last pixel column. With a
  // right edge of 200 and the caret at x 250, the shift is 51: left moves 51 to the left while
  // right stays where it was.
  const int shift = std::max(0, caret_x - (box.right - 1));
  return Rect{box.left - shift, box.top, box.right, box.bottom};
}

Rect Edit::GetCaretRect() const {
  if (!GetManager()) return {};
  return TextLayout(*GetManager(), GetText(), GetTextStyle(), GetScrolledTextRect())
      .CaretRect(ByteOf(caret_));
}

std::vector<Rect> Edit::GetSelectionRects() const {
  const auto [first, last] = GetSelection();
  if (!GetManager() || first == last) return {};
  return TextLayout(*GetManager(), GetText(), GetTextStyle(), GetScrolledTextRect())
      .RangeRects(ByteOf(first), ByteOf(last));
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
bool Edit::OnKey(unsigned key, unsigned modifiers) {
  // Read-only and detached fields ignore keys. Control-modified keys go to OnShortcut before any
  // layout is built.
  if (read_only_ || !GetManager()) return false;
  if (modifiers & KeyModifier::kControl) return OnShortcut(key);
  const std::wstring text = GetText();
  const bool extend = modifiers & KeyModifier::kShift;
  const auto [first, last] = GetSelection();
  const bool selected = first != last;
  const TextLayout layout(*GetManager(), text, GetTextStyle(), GetScrolledTextRect());
  const int byte = ByteOf(caret_);
  switch (key) {
    case Key::kLeft:
    case Key::kRight:
      // With a selection and no Shift, an arrow collapses the selection to its edge on that side
      // instead of stepping.
      if (selected && !extend) {
        MoveCaret(key == Key::kLeft ? first : last);
      } else {
        MoveCaret(CharsBefore(text, layout.StepVisually(byte, key == Key::kLeft ? -1 : 1)), extend);
      }
      return true;
    case Key::kHome:
      MoveCaret(0, extend);
      return true;
    case Key::kEnd:
      MoveCaret(text.size(), extend);
      return true;
    case Key::kBack:
      // Without a selection, Backspace first selects back to where the layout says the deletion
      // starts, and ReplaceSelection then removes that range. If the range is empty,
      // ReplaceSelection only places the caret and sends no notification.
      if (!selected) MoveCaret(CharsBefore(text, layout.BackspaceStart(byte)), true);
      ReplaceSelection({});
      return true;
    case Key::kDelete:
      if (!selected) MoveCaret(CharsBefore(text, layout.NextGraphemeEnd(byte)), true);
      ReplaceSelection({});
      return true;
    default:
      return false;
  }
}

bool Edit::OnShortcut(unsigned key) {
  switch (key) {
    case Key::kA:
      SelectAll();
      return true;
    case Key::kC:
    case Key::kX:
      // Copy or cut with nothing selected still reports the key as used.
      if (GetSelection().first == GetSelection().second) return true;
      GetManager()->WriteClipboard(GetSelectedText());
      if (key == Key::kX) ReplaceSelection({});
      return true;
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
  const auto [first, last] = GetSelection();
  // Room is max_char_ minus the characters that stay after the selection is replaced. With a limit
  // of 10 and a text of 9 characters with 2 selected, kept is 7, so at most 3 typed characters go
  // in. Once kept reaches the limit, nothing is inserted.
  const std::size_t kept = GetText().size() - (last - first);
  const auto limit = static_cast<std::size_t>(max_char_);
  insert.resize(std::min(insert.size(), kept < limit ? limit - kept : 0));
  if (!insert.empty()) ReplaceSelection(insert);
  // Typed text counts as taken even when filtering or the limit left nothing to insert.
  return true;
}

void Edit::ReplaceSelection(std::wstring_view insert) {
  const auto [first, last] = GetSelection();
  // An empty selection with nothing to insert is not an edit: the caret only collapses, and no
  // notification is sent.
  if (first == last && insert.empty()) {
    MoveCaret(first);
    return;
  }
  std::wstring text = GetText();
  text.replace(first, last - first, insert);
  // The caret lands right after the inserted text.
  Edited(std::move(text), first + insert.size());
}

void Edit::Edited(std::wstring text, std::size_t caret) {
  // Calls Label::SetText directly, because Edit::SetText would move the caret to the end.
  Label::SetText(std::move(text));
  MoveCaret(caret);
  SendNotify("textchanged");
}

void Edit::MoveCaret(std::size_t caret, bool extend) {
  caret_ = caret;
  // Without extend, the anchor follows the caret, which clears the selection.
  if (!extend) anchor_ = caret;
  Invalidate();
}

}  // namespace ui
