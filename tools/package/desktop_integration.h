// The product in the desktop's application menu. A product folder may carry
// desktop entries in share/applications/ and icons in share/icons/ (laid out
// as in an XDG data folder: icons/hicolor/<size>/apps/<name>.png); the
// installer copies them where the desktop looks (XDG base directory
// specification): the user's data folder, or /usr/local/share for root.
// An entry's Exec and TryExec may name the program relative to the product
// folder ("bin/brisko"); the copy names it by its installed path.
#pragma once

#include <filesystem>
#include <string>

#include "install_log.h"
#include "install_record.h"

namespace package {

struct DesktopFolders {
  std::filesystem::path applications;  // desktop entries
  std::filesystem::path icons;         // icon themes
};

// /usr/local/share/... for root, else $XDG_DATA_HOME (~/.local/share)/...
DesktopFolders DesktopFoldersFor(bool root);

// The desktop entry `text` of a product installed in `dir`: relative
// programs in Exec and TryExec (in every group) made absolute and quoted as
// the desktop entry specification asks; every other line as it is.
std::string EntryForInstalledProduct(const std::string& text, const std::filesystem::path& dir);

// Copies the entries and icons of the product in `dir` into `folders`,
// adding what it writes and the folders it makes to `record`. A file
// already there that `previous` (the record of an earlier installation)
// does not name is someone else's: it is kept and logged. False with
// `error` when a file cannot be written.
bool IntegrateWithDesktop(const std::filesystem::path& dir, const DesktopFolders& folders,
                          const InstallRecord& previous, InstallLog& log, InstallRecord& record,
                          std::string& error);

}  // namespace package
