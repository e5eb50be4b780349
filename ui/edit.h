#ifndef UI_EDIT_H_
#define UI_EDIT_H_

#include <cstddef>
#include <utility>
#include <vector>

#include "ui/label.h"

namespace ui {

// A one-line text field edited in place, as a GTK entry is: typed text goes
// in at the caret, which the arrows, Home, End, Backspace and Delete move
// and edit a grapheme at a time, as the script is drawn. Shift with a
// movement, a drag, a double click (a word) or Ctrl+A select; typing,
// Backspace and Delete replace or remove the selection; Ctrl+C and Ctrl+X
// copy it to the manager's clipboard. Raises "textchanged" when the user
// changes the text.
class Edit : public Label {
 public:
  explicit Edit(std::string class_name = "Edit");

  bool IsReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);
  // The most characters a user may type (programmatic text is not cut).
  int GetMaxChar() const { return max_char_; }
  // Puts the caret after the text, selecting nothing.
  void SetText(std::wstring text) override;
  // Characters before the caret.
  std::size_t GetCaret() const { return caret_; }
  // The selected characters [first, second); empty when first == second.
  std::pair<std::size_t, std::size_t> GetSelection() const;
  std::wstring GetSelectedText() const;
  void SelectAll();
  // Moves the caret to the character boundary nearest a point; `extend`
  // keeps the selection's other end where it was (a drag, Shift+click).
  void SetCaretAt(int x, int y, bool extend = false);
  // Selects the word at a point (a double click).
  void SelectWordAt(int x, int y);
  // Where the text is laid out: GetTextRect(), moved left while the field
  // has the focus so that the caret stays in view. Painting and clicks
  // share it.
  Rect GetScrolledTextRect() const;
  // The caret in window pixels (zero width); empty without a window.
  Rect GetCaretRect() const;
  // Where the selection is drawn, in window pixels; none without one.
  std::vector<Rect> GetSelectionRects() const;

  void SetAttribute(std::string_view name, std::string_view value) override;
  bool WantsMouseAt(int x, int y) const override;
  bool IsFocusable() const override { return !read_only_; }
  bool OnKey(unsigned key, unsigned modifiers) override;
  bool OnTextInput(std::wstring_view text) override;

 private:
  bool OnShortcut(unsigned key);
  // Replaces the selection with `insert` (which may be empty).
  void ReplaceSelection(std::wstring_view insert);
  void Edited(std::wstring text, std::size_t caret);
  // Byte offset of character `chars` in the text's UTF-8 form, as layouts count.
  int ByteOf(std::size_t chars) const;
  // The characters of `text` before UTF-8 byte offset `byte`.
  static std::size_t CharsBefore(const std::wstring& text, int byte);
  void MoveCaret(std::size_t caret, bool extend = false);

  bool read_only_ = false;
  int max_char_ = 255;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;  // the selection's fixed end; == caret_ without one
};

}  // namespace ui

#endif  // UI_EDIT_H_
