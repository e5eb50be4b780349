// What matching an ELF file to a module of a crashed process needs to know
// of it, read with libelf.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stubctl {

struct ElfIdentity {
  std::vector<std::uint8_t> buildId;  // empty when the file has no build id note
  // False for a separate debug file, whose code sections hold no bytes: its
  // module's own file is still needed for unwind tables.
  bool hasCode = true;
};

// nullopt with `error` set when `path` is no readable regular file or no ELF.
std::optional<ElfIdentity> ReadElfIdentity(const std::string& path, std::string& error);

}  // namespace stubctl
