#ifndef UI_MESSAGE_LOOP_H_
#define UI_MESSAGE_LOOP_H_

#include <functional>
#include <string>

namespace ui {

// Initializes the toolkit; returns whether a display is available. Without
// one the library still works: windows are headless and messages, timers and
// painting to images behave as usual.
bool InitializeUi(int* argc, char*** argv);
// What the last InitializeUi() found.
bool HasDisplay();
// Announces the program's windows as `appId` (the X11 WM_CLASS, the Wayland
// app id), by which docks find its desktop file "<appId>.desktop". Before
// the first window is created.
void SetAppId(const std::string& appId);

// Runs the UI thread's loop until PostQuitMessage(); returns its code.
int RunMessageLoop();
// A loop nested in a handler, for a modal window: runs until `done` holds
// (checked after each dispatch) and returns true, or until a quit is
// requested and returns false, leaving the request for the loop outside.
// The event source whose handler runs this loop waits for it (a timer does
// not fire again while its own handler shows a modal window).
bool RunModalLoop(const std::function<bool()>& done);
// Ends RunMessageLoop() with `code`. Callable from any thread, also before
// the loop runs.
void PostQuitMessage(int code);
// Runs what is ready (posted messages, due timers, pending events) without
// waiting. For tests and for callers that must let the UI catch up.
void PumpPendingMessages();

}  // namespace ui

#endif  // UI_MESSAGE_LOOP_H_
