#pragma once
// The GNU build id of an ELF image as the dynamic loader mapped it, read
// from memory (its program headers and PT_NOTE segments), never from disk:
// the file may have been replaced since.

#include <cstddef>
#include <cstdint>

namespace crash {

class ProcessMemory;

// The largest build id kept; GNU ld writes 20 bytes (SHA-1).
inline constexpr std::size_t kMaxBuildIdSize = 64;

// True when a 64-bit little-endian ELF header is mapped at `base`.
bool IsElfImage(const ProcessMemory& memory, std::uint64_t base);

// The build id of the image whose file offset 0 is mapped at `base`, copied
// to `out`; its size, 0 when it has none.
std::size_t ReadElfBuildId(const ProcessMemory& memory, std::uint64_t base,
                           std::uint8_t (&out)[kMaxBuildIdSize]);

}  // namespace crash
