/*
 * Opens a file read-only and without blocking, makes sure it is a regular ELF file, and returns
 * its GNU build id and whether its .text section holds bytes. HasCode walks the section headers by
 * name; ReadElfIdentity owns the descriptor and the libelf handle and closes both on every path.
 */
#include "elf_identity.h"

#include <elfutils/libdwelf.h>
#include <fcntl.h>
#include <gelf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace stubctl {
namespace {

// A file counts as having code unless a section named .text is found with type SHT_NOBITS;
// unreadable section names, or no .text at all, count as code.
bool HasCode(Elf* elf) {
  std::size_t names = 0;
  if (elf_getshdrstrndx(elf, &names) != 0) return true;
  for (Elf_Scn* section = elf_nextscn(elf, nullptr); section != nullptr;
       section = elf_nextscn(elf, section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr) continue;
    const char* name = elf_strptr(elf, names, header.sh_name);
    if (name != nullptr && std::string_view(name) == ".text") return header.sh_type != SHT_NOBITS;
  }
  return true;
}

}  // namespace

std::optional<ElfIdentity> ReadElfIdentity(const std::string& path, std::string& error) {
  // O_NONBLOCK: a dump may name a FIFO, which must not stall the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat status;
  std::optional<ElfIdentity> identity;
  // fstat on the open descriptor checks the very file that was opened.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = path + " is not a regular file";
  } else {
    // libelf requires elf_version before elf_begin.
    elf_version(EV_CURRENT);
    Elf* elf = elf_begin(fd, ELF_C_READ_MMAP, nullptr);
    if (elf == nullptr || elf_kind(elf) != ELF_K_ELF) {
      error = path + " is not an ELF file";
    } else {
      identity.emplace();
      const void* bits = nullptr;
      // A size of zero or below, meaning no note or a failed read, leaves buildId empty.
      const ssize_t size = dwelf_elf_gnu_build_id(elf, &bits);
      if (size > 0) {
        const auto* first = static_cast<const std::uint8_t*>(bits);
        identity->buildId.assign(first, first + size);
      }
      identity->hasCode = HasCode(elf);
    }
    if (elf != nullptr) elf_end(elf);
  }
  ::close(fd);
  // nullopt whenever `error` was set above.
  return identity;
}

}  // namespace stubctl
