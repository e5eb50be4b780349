// Removing an installation: what the record in the product folder names and
// nothing else. A file is removed only when it is still the one written
// (same MD5, a regular file, no link) and lies in the product folder or in
// one of the desktop folders; a folder only when the installation made it
// and it is empty. Everything kept is logged with the reason.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "desktop_integration.h"
#include "install_log.h"

namespace package {

struct UninstallTotals {
  std::size_t removed = 0;
  std::size_t kept = 0;
};

// False with `error` set when `dir` holds no readable record; nothing is
// removed then.
bool Uninstall(const std::filesystem::path& dir, const DesktopFolders& folders, InstallLog& log,
               UninstallTotals& totals, std::string& error);

}  // namespace package
