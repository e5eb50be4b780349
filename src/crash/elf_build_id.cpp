/*
 * Reads the file header and at most 64 program headers through ProcessMemory, takes the load bias
 * from the first PT_LOAD, then scans each PT_NOTE segment's first 4096 bytes with FindBuildId
 * until a GNU build-id note turns up. A failed header read gives 0, while a short note read is
 * scanned as far as it got.
 */
#include "crash/elf_build_id.h"

#include <elf.h>

#include <cstring>

#include "crash/process_memory.h"

namespace crash {

namespace {

constexpr std::size_t kMaxProgramHeaders = 64;
constexpr std::size_t kMaxNoteBytes = 4096;

// The load bias: what the loader added to the image's virtual addresses.
bool LoadBias(const Elf64_Phdr* headers, std::size_t count, std::uint64_t base,
              std::uint64_t& bias) {
  for (std::size_t i = 0; i < count; ++i) {
    if (headers[i].p_type != PT_LOAD) continue;
    // p_vaddr - p_offset is the virtual address of file offset 0. An executable linked at 0x400000
    // with offset 0 and mapped there has bias 0. A PIE with vaddr 0, offset 0 mapped at
    // 0x7f0000000000 has that address as bias.
    bias = base - (headers[i].p_vaddr - headers[i].p_offset);
    return true;
  }
  return false;
}

// The build id among the notes in `notes`, whose fields are padded to
// `align` (4, or 8 in a segment aligned so); its size or 0.
std::size_t FindBuildId(const std::uint8_t* notes, std::size_t size, std::size_t align,
                        std::uint8_t (&out)[kMaxBuildIdSize]) {
  // This assumes align is a power of two. A 5-byte name padded to 4 takes 8.
  const auto padded = [align](std::size_t n) { return (n + align - 1) & ~(align - 1); };
  std::size_t at = 0;
  while (at + sizeof(Elf64_Nhdr) <= size) {
    Elf64_Nhdr note;
    std::memcpy(&note, notes + at, sizeof note);
    const std::size_t name = at + sizeof note;
    const std::size_t desc = name + padded(note.n_namesz);
    const std::size_t next = desc + padded(note.n_descsz);
    // A note running past the bytes read ends the scan.
    if (next > size || desc > size) break;
    // The name must be exactly "GNU" with its NUL, and the id must fit `out`.
    if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
        std::memcmp(notes + name, "GNU", 4) == 0 && note.n_descsz > 0 &&
        note.n_descsz <= kMaxBuildIdSize) {
      std::memcpy(out, notes + desc, note.n_descsz);
      return note.n_descsz;
    }
    at = next;
  }
  return 0;
}

}  // namespace

bool IsElfImage(const ProcessMemory& memory, std::uint64_t base) {
  unsigned char ident[EI_NIDENT];
  return memory.ReadObject(base, ident) && std::memcmp(ident, ELFMAG, SELFMAG) == 0 &&
         ident[EI_CLASS] == ELFCLASS64 && ident[EI_DATA] == ELFDATA2LSB;
}

std::size_t ReadElfBuildId(const ProcessMemory& memory, std::uint64_t base,
                           std::uint8_t (&out)[kMaxBuildIdSize]) {
  Elf64_Ehdr header;
  if (!IsElfImage(memory, base) || !memory.ReadObject(base, header) ||
      header.e_phentsize != sizeof(Elf64_Phdr)) {
    return 0;
  }
  Elf64_Phdr headers[kMaxProgramHeaders];
  const std::size_t count = header.e_phnum < kMaxProgramHeaders ? header.e_phnum : kMaxProgramHeaders;
  const std::size_t bytes = count * sizeof(Elf64_Phdr);
  std::uint64_t bias = 0;
  if (memory.Read(base + header.e_phoff, headers, bytes) != bytes ||
      !LoadBias(headers, count, base, bias)) {
    return 0;
  }
  std::uint8_t notes[kMaxNoteBytes];
  for (std::size_t i = 0; i < count; ++i) {
    if (headers[i].p_type != PT_NOTE) continue;
    const std::size_t want = headers[i].p_memsz < kMaxNoteBytes ? headers[i].p_memsz : kMaxNoteBytes;
    const std::size_t got = memory.Read(bias + headers[i].p_vaddr, notes, want);
    // Any alignment other than 8 is read as 4.
    const std::size_t align = headers[i].p_align == 8 ? 8 : 4;
    if (const std::size_t size = FindBuildId(notes, got, align, out); size > 0) return size;
  }
  return 0;
}

}  // namespace crash
