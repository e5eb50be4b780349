// Finds the minidump a crash report reads: the file itself, or the ".dmp"
// entry of a diagnostic ZIP that carries one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stubctl {

struct DumpFile {
  std::vector<std::uint8_t> bytes;
  // The file, or "<zip>: <entry>" when the dump came out of a ZIP.
  std::string source;
};

// nullopt with `error` set when the file cannot be read, is larger than a
// minidump can be, or is a ZIP without a ".dmp" entry (or a damaged one).
// Of several ".dmp" entries the first is read, with a warning under
// `command`. Anything else is returned as it is, for the minidump reader to
// judge.
std::optional<DumpFile> LoadDumpFile(const std::filesystem::path& file, std::string_view command,
                                     std::string& error);

}  // namespace stubctl
