#ifndef UI_EDIT_H_
#define UI_EDIT_H_

#include <cstddef>

#include "ui/label.h"

namespace ui {

// A one-line text field edited in place: typed text goes in at the caret,
// which the arrows, Home, End, Backspace and Delete move and edit a grapheme
// at a time, as the script is drawn. Raises
// "textchanged" when the user changes the text.
class Edit : public Label {
 public:
  explicit Edit(std::string class_name = "Edit");

  bool IsReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);
  // The most characters a user may type (programmatic text is not cut).
  int GetMaxChar() const { return max_char_; }
  // Puts the caret after the text.
  void SetText(std::wstring text) override;
  // Characters before the caret.
  std::size_t GetCaret() const { return caret_; }
  // Moves the caret to the character boundary nearest a point.
  void SetCaretAt(int x, int y);
  // Where the text is laid out: GetTextRect(), moved left while the field
  // has the focus so that the caret stays in view. Painting and clicks
  // share it.
  Rect GetScrolledTextRect() const;
  // The caret in window pixels (zero width); empty without a window.
  Rect GetCaretRect() const;

  void SetAttribute(std::string_view name, std::string_view value) override;
  bool WantsMouseAt(int x, int y) const override;
  bool IsFocusable() const override { return !read_only_; }
  bool OnKey(unsigned key, unsigned modifiers) override;
  bool OnTextInput(std::wstring_view text) override;

 private:
  void Edited(std::wstring text, std::size_t caret);
  // The caret's byte offset in the text's UTF-8 form, as layouts count.
  int CaretByte() const;
  // The characters of `text` before UTF-8 byte offset `byte`.
  static std::size_t CharsBefore(const std::wstring& text, int byte);
  void MoveCaret(std::size_t caret);

  bool read_only_ = false;
  int max_char_ = 255;
  std::size_t caret_ = 0;
};

}  // namespace ui

#endif  // UI_EDIT_H_
