/*
 * Resolves the Linux folders the platform layer hands out as wide strings: the running executable,
 * home, the XDG config and data folders, the desktop, a program-files folder and the private
 * temporary folder. It also has helpers that create and test directories. Work is done on UTF-8
 * strings, and FromUtf8 and ToUtf8 convert only at the public functions. Home comes from $HOME
 * when it is absolute and otherwise from the password database, and every per-user folder is built
 * on it with its trailing slashes trimmed.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/file_contents.h"
#include "platform/private_temp_dir.h"
#include "platform/shell_assignment.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// user-dirs.dirs is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxUserDirsSize = 64 * 1024;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both give an empty string, so callers cannot tell them
  // apart.
  return value ? value : "";
}

bool IsDirectoryUtf8(const std::string& path) {
  struct stat info {};
  // stat follows links, so a symbolic link to a directory counts as one; an empty path is rejected
  // before any system call.
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HomeUtf8() {
  std::string home = Env("HOME");
  // A relative or empty $HOME is passed over for the password database entry of the real uid.
  if (!home.starts_with('/')) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result && result->pw_dir) {
      home = result->pw_dir;
    }
  }
  // When neither source gives a home, "/" is returned.
  return WithoutTrailingSlashes(home.empty() ? "/" : home);
}

// An XDG base directory: `variable` when absolute, else `fallback` in home.
std::string XdgDirUtf8(const char* variable, const char* fallback) {
  const std::string dir = Env(variable);
  // A relative or unset variable falls back to home: with XDG_CONFIG_HOME unset and home
  // "/home/u", the result is "/home/u/.config".
  return dir.starts_with('/') ? WithoutTrailingSlashes(dir) : HomeUtf8() + fallback;
}

std::string ConfigUtf8() { return XdgDirUtf8("XDG_CONFIG_HOME", "/.config"); }

}  // namespace

std::wstring GetExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    // readlink neither adds a NUL nor reports truncation, so a result that fills the buffer may be
    // cut. The buffer is doubled (256, 512, ...) until the length is strictly smaller.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return FromUtf8(std::string(buffer.data(), static_cast<std::size_t>(length)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring GetExecutableDir() {
  std::wstring path = GetExecutablePath();
  // The trailing '/' is kept: "/opt/app/bin" gives "/opt/app/". With no '/' at all, npos + 1 wraps
  // to 0 and the result is empty.
  return path.substr(0, path.rfind(L'/') + 1);
}

std::wstring GetAppId() {
  const std::wstring path = GetExecutablePath();
  // With no '/', npos + 1 is 0 and the whole path is returned.
  return path.substr(path.rfind(L'/') + 1);
}

std::wstring GetTempDir() { return FromUtf8(FindPrivateTempDir().path); }

std::wstring GetHomeDir() { return FromUtf8(HomeUtf8()); }

std::wstring GetUserConfigDir() { return FromUtf8(ConfigUtf8()); }

std::wstring GetUserDataDir() { return FromUtf8(XdgDirUtf8("XDG_DATA_HOME", "/.local/share")); }

std::wstring GetDesktopDir() {
  const std::string home = HomeUtf8();
  // Reading is capped at kMaxUserDirsSize. A missing or unreadable file gives no text and falls
  // through to home + "/Desktop".
  auto text = ReadFileContents(FromUtf8(ConfigUtf8() + "/user-dirs.dirs"),
                               kMaxUserDirsSize);
  // xdg-user-dirs writes either "$HOME/relative" or an absolute path.
  if (auto dir = text ? FindShellAssignment(*text, "XDG_DESKTOP_DIR") : std::nullopt) {
    if (*dir == "$HOME" || dir->starts_with("$HOME/")) {
      // substr(5) drops "$HOME" and keeps the rest: "$HOME/Desk" becomes home + "/Desk", and a
      // plain "$HOME" yields home itself.
      return FromUtf8(WithoutTrailingSlashes(home + dir->substr(5)));
    }
    // Any other relative value is ignored, and the default below is used.
    if (dir->starts_with('/')) return FromUtf8(WithoutTrailingSlashes(*dir));
  }
  return FromUtf8(home + "/Desktop");
}

std::wstring GetProgramFilesDir() {
  // /opt is used only when this process may write into it; otherwise a per-user folder under home
  // is used.
  if (::access("/opt", W_OK) == 0 && IsDirectoryUtf8("/opt")) return L"/opt";
  return FromUtf8(HomeUtf8() + "/.local/opt");
}

bool CreateDirectories(const std::wstring& path) {
  const std::string utf8 = ToUtf8(path);
  std::error_code ignored;  // the result is judged by what exists afterwards
  std::filesystem::create_directories(utf8, ignored);
  // True also when the folder already existed.
  return IsDirectoryUtf8(utf8);
}

bool CreateOwnDirectory(const std::wstring& path) {
  if (!CreateDirectories(path)) return false;
  // Trailing slashes are trimmed because lstat on "link/" would resolve the link.
  const std::string utf8 = WithoutTrailingSlashes(ToUtf8(path));
  struct stat info {};
  // This refuses a final symbolic link, a non-directory and a folder of another effective user,
  // even when CreateDirectories accepted it through stat.
  if (::lstat(utf8.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return false;
  }
  // chmod runs only when the permission bits differ from 0700; the 0777 mask leaves special bits
  // out of the comparison.
  return (info.st_mode & 0777) == 0700 || ::chmod(utf8.c_str(), 0700) == 0;
}

bool PathExists(const std::wstring& path) {
  struct stat info {};
  // Any stat failure, including a permission error on a parent, counts as not existing.
  return ::stat(ToUtf8(path).c_str(), &info) == 0;
}

bool IsDirectory(const std::wstring& path) { return IsDirectoryUtf8(ToUtf8(path)); }

bool IsWritableDirectory(const std::wstring& path) {
  const std::string utf8 = ToUtf8(path);
  // Both write and search permission are needed to create entries inside; access checks them
  // against the real ids.
  return IsDirectoryUtf8(utf8) && ::access(utf8.c_str(), W_OK | X_OK) == 0;
}

}  // namespace platform
