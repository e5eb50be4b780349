#ifndef UI_PLAIN_MESSAGE_H_
#define UI_PLAIN_MESSAGE_H_

#include <string>

namespace ui {

// The system's own message box with an OK button and no owner, for what
// must reach the user when no skinned window can: returns when it is
// closed. Without a display the text goes to standard error instead.
void ShowPlainMessage(const std::wstring& title, const std::wstring& text);

}  // namespace ui

#endif  // UI_PLAIN_MESSAGE_H_
