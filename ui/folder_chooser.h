#ifndef UI_FOLDER_CHOOSER_H_
#define UI_FOLDER_CHOOSER_H_

#include <functional>
#include <optional>
#include <string>

namespace ui {

class WindowBase;

// Asks the user for a folder on the local file system, standing in for
// SHBrowseForFolder with BIF_RETURNONLYFSDIRS | BIF_EDITBOX |
// BIF_NEWDIALOGSTYLE (a typed path and new folders are allowed).
//
// GTK: the native chooser, which is the desktop portal's where GTK uses
// one, modal for `owner` (may be null or headless: then it stands alone).
// It starts in `initialFolder`, or in its nearest existing parent. Runs a
// nested loop: posted messages and timers go on meanwhile. nullopt when the
// user cancels, and at once when there is no display.
std::optional<std::wstring> ChooseFolder(WindowBase* owner, const std::wstring& title,
                                         const std::wstring& initialFolder);

using FolderChooser = std::function<std::optional<std::wstring>(
    WindowBase* owner, const std::wstring& title, const std::wstring& initialFolder)>;

// Window tests answer ChooseFolder through `chooser` instead of a dialog;
// an empty function restores the dialog. UI thread only.
void SetFolderChooserForTesting(FolderChooser chooser);

}  // namespace ui

#endif  // UI_FOLDER_CHOOSER_H_
