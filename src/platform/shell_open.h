// Handing a document, folder or web address to the desktop, standing in for
// ShellExecute with the "open" verb and for "explorer.exe /select,<path>".
//
// Linux: the handler is the desktop's default application for the URI's
// scheme or the file's type (xdg-open semantics, GIO). Neither call waits
// for the application; both return at once when the desktop has nothing to
// offer. ShowItemInFolder asks the file manager over the session bus
// (org.freedesktop.FileManager1) and, when none answers within a few
// seconds, opens the containing folder instead, without a selection.
// Paths are UTF-8 on disk; a relative path is taken from the working
// directory.
#pragma once

#include <functional>
#include <string>

namespace platform {

// `target` is a URI with a scheme ("https://...", "mailto:...") or a local
// path. False when nothing could be started for it.
bool OpenWithDefaultHandler(const std::wstring& target);

// Shows the file manager with `path` selected. False only when not even
// its folder could be opened.
bool ShowItemInFolder(const std::wstring& path);

// Tests see the URIs handed to the default handler through `launch`, which
// returns the success to report, instead of starting applications; an empty
// function restores the desktop.
void SetDefaultHandlerForTesting(std::function<bool(const std::wstring& uri)> launch);

}  // namespace platform
