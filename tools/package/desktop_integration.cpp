#include "desktop_integration.h"

#include <sys/stat.h>

#include <sstream>
#include <system_error>
#include <vector>

#include "hash/md5.h"
#include "make_folders.h"
#include "platform/file_contents.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "whole_file.h"

namespace fs = std::filesystem;

namespace package {
namespace {

// Entries and icons are small; anything larger is not one.
constexpr std::size_t kMaxDesktopFileSize = 4 << 20;

// A program path as one Exec argument: quoted, with the characters the
// specification reserves inside quotes escaped, '%' doubled (field codes),
// then every backslash doubled again for the string value it stands in.
std::string QuotedExecArgument(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    if (c == '%') quoted += '%';
    quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  return quoted + "\"";
}

// The first argument of an Exec value and what follows it; a quoted
// argument loses its quotes and escapes.
std::pair<std::string, std::string> SplitProgram(const std::string& value) {
  if (value.empty() || value.front() != '"') {
    const std::size_t end = value.find(' ');
    return {value.substr(0, end), end == std::string::npos ? "" : value.substr(end)};
  }
  std::string program;
  std::size_t i = 1;
  for (; i < value.size() && value[i] != '"'; ++i) {
    if (value[i] == '\\' && i + 2 < value.size() && value[i + 1] == '\\') i += 2;
    program += value[i];
  }
  return {program, i < value.size() ? value.substr(i + 1) : ""};
}

// Writes `bytes` to `target` unless someone else's file has that name.
bool Place(const fs::path& target, const std::string& bytes, const InstallRecord& previous,
           InstallLog& log, InstallRecord& record, std::string& error) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0 && !previous.Files().contains(target)) {
    log.Line("Kept: " + target.string() + " (not written by this product)");
    return true;
  }
  std::vector<fs::path> made;
  const bool placed = MakeFolders(target.parent_path(), made, error) &&
                      // Read by the desktop, which may run as another user
                      // for a system-wide installation.
                      WriteWholeFile(target, bytes, 0644, error);
  for (const fs::path& folder : made) record.AddFolder(folder);
  if (!placed) return false;
  record.AddFile(target, hash::Md5Hex(bytes));
  log.Line("Desktop file: " + target.string());
  return true;
}

// The regular files below `folder` (none when it is missing), never
// following links.
std::vector<fs::path> FilesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) files.push_back(it->path());
  }
  return files;
}

}  // namespace

DesktopFolders DesktopFoldersFor(bool root) {
  const fs::path share = root ? fs::path("/usr/local/share")
                              : fs::path(platform::ToUtf8(platform::GetUserDataDir()));
  return {share / "applications", share / "icons"};
}

std::string EntryForInstalledProduct(const std::string& text, const fs::path& dir) {
  std::istringstream lines(text);
  std::string result;
  std::string line;
  while (std::getline(lines, line)) {
    for (const std::string key : {"Exec=", "TryExec="}) {
      if (!line.starts_with(key)) continue;
      const std::string value = line.substr(key.size());
      auto [program, rest] = SplitProgram(value);
      if (program.empty() || program.front() == '/') break;
      const std::string path = (dir / program).lexically_normal().string();
      line = key + (key == "Exec=" ? QuotedExecArgument(path) + rest : path);
      break;
    }
    result += line + "\n";
  }
  return result;
}

bool IntegrateWithDesktop(const fs::path& dir, const DesktopFolders& folders,
                          const InstallRecord& previous, InstallLog& log, InstallRecord& record,
                          std::string& error) {
  const fs::path share = dir / "share";
  for (const fs::path& entry : FilesBelow(share / "applications")) {
    if (entry.extension() != ".desktop" || entry.parent_path() != share / "applications") continue;
    const auto text = platform::ReadOwnFileContents(platform::FromUtf8(entry.string()),
                                                    kMaxDesktopFileSize);
    if (!text || !Place(folders.applications / entry.filename(),
                        EntryForInstalledProduct(*text, dir), previous, log, record, error)) {
      if (!text) error = "cannot read " + entry.string();
      return false;
    }
  }
  for (const fs::path& icon : FilesBelow(share / "icons")) {
    const auto bytes = platform::ReadOwnFileContents(platform::FromUtf8(icon.string()),
                                                     kMaxDesktopFileSize);
    if (!bytes || !Place(folders.icons / icon.lexically_relative(share / "icons"), *bytes,
                         previous, log, record, error)) {
      if (!bytes) error = "cannot read " + icon.string();
      return false;
    }
  }
  return true;
}

}  // namespace package
