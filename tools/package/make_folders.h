// Creating a folder and its missing parents while noting which ones were
// made, so that they can be removed again: a failed installation removes
// them at once, an uninstallation later.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace package {

// Creates `folder` and its missing parents (mode 0755), appending each one
// made to `made`; false with `error` naming the folder that could not be
// made and why.
bool MakeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made,
                 std::string& error);

}  // namespace package
