#ifndef UI_PLAIN_MESSAGE_H_
#define UI_PLAIN_MESSAGE_H_

#include <string>

namespace ui {

// The system's own message box with an OK button and no owner, for what
// must reach the user when no skinned window can: returns when it is
// closed. Without a display the text goes to standard error instead.
void ShowPlainMessage(const std::wstring& title, const std::wstring& text);

// Ends the plain message being shown, as its OK would; nothing when none
// is. UI thread only: a request to end the process must not wait for a
// person to answer the box.
void ClosePlainMessage();

}  // namespace ui

#endif  // UI_PLAIN_MESSAGE_H_
