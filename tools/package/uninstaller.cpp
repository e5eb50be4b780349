/*
 * Removes what the install record in `dir` lists. Each listed file is unlinked only when it lies
 * within the product folder or a desktop folder and still has its recorded MD5. The record file
 * itself is removed next, then the recorded folders in reverse order so inner folders go before
 * their parents. Anything left in place is logged with its reason and counted in `totals.kept`;
 * each removal is counted in `totals.removed`. All path checks are lexical and resolve no links.
 */
#include "uninstaller.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "install_record.h"

namespace fs = std::filesystem;

namespace package {
namespace {

// Lexical normalising leaves "a/b/" with an empty filename, so its parent "a/b" is taken instead;
// a bare root is returned as it is.
fs::path Clean(const fs::path& path) {
  fs::path clean = path.lexically_normal();
  return clean.has_filename() || clean == clean.root_path() ? clean : clean.parent_path();
}

// `path` is `folder` or lies below it.
bool IsWithin(const fs::path& path, const fs::path& folder) {
  // "a/b" against "a" gives "b", and "a" against itself gives "." (so a folder counts as within
  // itself); "a/c" against "a/b" gives "../c" and is rejected.
  const fs::path relative = Clean(path).lexically_relative(Clean(folder));
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

bool Uninstall(const fs::path& dir, const DesktopFolders& folders, InstallLog& log,
               UninstallTotals& totals, std::string& error) {
  const std::optional<InstallRecord> record = InstallRecord::Load(dir, error);
  if (!record) return false;
  const auto allowed = [&](const fs::path& path) {
    return IsWithin(path, dir) || IsWithin(path, folders.applications) ||
           IsWithin(path, folders.icons);
  };
  const auto keep = [&](const fs::path& path, const std::string& why) {
    log.Line("Kept: " + path.string() + " (" + why + ")");
    ++totals.kept;
  };
  for (const auto& [path, md5] : record->Files()) {
    if (!allowed(path)) {
      keep(path, "outside the product's folders");
      continue;
    }
    const std::optional<std::string> now = FileMd5(path);
    // A file that is already gone is skipped without being counted as removed or kept.
    if (!now && errno == ENOENT) continue;
    if (!now || *now != md5) {
      keep(path, "changed since it was installed");
    } else if (::unlink(path.c_str()) != 0) {
      keep(path, std::strerror(errno));
    } else {
      log.Line("Removed: " + path.string());
      ++totals.removed;
    }
  }
  // The record goes after the files, so a run that stops early still leaves the record behind.
  if (::unlink((dir / kRecordName).c_str()) != 0) keep(dir / kRecordName, std::strerror(errno));
  const std::vector<fs::path>& made = record->Folders();
  // Reverse order removes a child folder before the parent that was made ahead of it.
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
    // A folder made on the way to the product's (~/.local/opt) goes too,
    // when empty; no other.
    if (!allowed(*folder) && !IsWithin(dir, *folder)) continue;
    if (::rmdir(folder->c_str()) == 0) {
      log.Line("Removed: " + Clean(*folder).string() + "/");
    } else if (errno != ENOENT) {
      // A folder that is not empty can be reported as either ENOTEMPTY or EEXIST, so both get the
      // same reason.
      keep(*folder, errno == ENOTEMPTY || errno == EEXIST ? "holds files not installed"
                                                          : std::strerror(errno));
    }
  }
  // The result is true even when items were kept; only a missing record gives false.
  return true;
}

}  // namespace package
