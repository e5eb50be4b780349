// Bounded whole-file reads for the small text files the platform layer parses
// (os-release, user-dirs.dirs, profiles) and for files the stub wrote itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The first `maxBytes` bytes of `path` (all of it when smaller); nullopt when
// it cannot be opened or read, or is a directory.
std::optional<std::string> ReadFileContents(const std::wstring& path,
                                            std::size_t maxBytes);

// The same for a file the stub wrote and reads back: nullopt as well for a
// link at `path` and for anything but a regular file of ours (OpenForReading).
std::optional<std::string> ReadOwnFileContents(const std::wstring& path,
                                               std::size_t maxBytes);

}  // namespace platform
