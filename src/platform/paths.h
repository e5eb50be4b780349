// Well-known folders and simple file system queries, standing in for
// GetModuleFileName, GetTempPath, SHGetFolderPath and friends.
//
// Linux differences:
//  - Separators are '/'. Functions documented "with trailing '/'" end in one,
//    like GetTempPath ends in '\'; the others do not.
//  - The desktop is the XDG desktop directory, Program Files is /opt when this
//    process may write there and ~/.local/opt otherwise (no elevation here).
//  - Environment variables are read on every call, nothing is cached (but
//    the temporary folder's last resort, see private_temp_dir.h).
#pragma once

#include <string>

namespace platform {

// Absolute path of the running executable (/proc/self/exe); empty on error.
std::wstring GetExecutablePath();
// Folder of the running executable, with trailing '/'.
std::wstring GetExecutableDir();
// What the desktop knows the program by, standing in for its
// AppUserModelID: the executable's file name. Its windows announce it and
// its desktop file, if one is installed, is this plus ".desktop".
std::wstring GetAppId();
// The user's own temporary folder (see private_temp_dir.h), made inside
// $TMPDIR when it names a directory, else inside /tmp; with trailing '/'.
// Empty when no such folder can be made.
std::wstring GetTempDir();
// The user's home: $HOME when absolute, else the password database entry.
std::wstring GetHomeDir();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::wstring GetUserConfigDir();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::wstring GetUserDataDir();
// XDG_DESKTOP_DIR of user-dirs.dirs in GetUserConfigDir() ($HOME expanded),
// else ~/Desktop. The folder need not exist.
std::wstring GetDesktopDir();
// /opt when writable by this process, else ~/.local/opt.
std::wstring GetProgramFilesDir();

// Creates `path` and all missing parents; true when it is a directory
// afterwards (also when it existed already).
bool CreateDirectories(const std::wstring& path);
// CreateDirectories, after which `path` itself must be a real directory (no
// link) owned by this user; it is then made private to it (0700). A folder
// another user made first in a shared temporary folder is refused: they
// could swap what is put there between its check and its use.
bool CreateOwnDirectory(const std::wstring& path);
// Symbolic links are followed: a dangling link does not exist.
bool PathExists(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
// A directory this process may create files in (a read-only mount is not).
bool IsWritableDirectory(const std::wstring& path);

}  // namespace platform
