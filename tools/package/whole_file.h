// A file the installer writes whole (a desktop entry, an icon, the
// uninstaller): its bytes go to a new file beside the target, which is
// renamed over whatever has the name, a link included, never written
// through.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace package {

// False with `error` naming the file and why.
bool WriteWholeFile(const std::filesystem::path& target, const std::string& bytes, mode_t mode,
                    std::string& error);

}  // namespace package
