/*
 * Reserve moves end_ up to the next multiple of 8 and hands out that offset, WriteAt fills it with
 * positioned writes, and Append, Extend and AppendString combine the two. Once error_ is set,
 * later writes are skipped, so a writer can finish the whole dump and check ok() once.
 */
#include "crash/dump_file.h"

#include <cerrno>
#include <cstdint>

#include "crash/signal_safe_io.h"

namespace crash {

namespace {

// The next code point of `text` from `at`, which moves past it; U+FFFD for
// a byte that does not start a well-formed sequence.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  // Leads 0x80 to 0xC1 get -1. Leads 0xF5 and above fall into the 2 branch and are refused on the
  // next line.
  const int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (extra < 0 || lead >= 0xF5 || at + extra > text.size()) return 0xFFFD;
  // The mask keeps the lead's payload bits. For C3 A9, extra 1 keeps 0xC3 & 0x1F = 3, and the loop
  // gives 3 << 6 | 0x29 = 0xE9.
  char32_t code = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    code = code << 6 | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  // This refuses overlong forms, values past U+10FFFF and surrogates. `at` has moved past the lead
  // only, so each bad byte becomes one U+FFFD.
  if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
    return 0xFFFD;
  }
  at += extra;
  return code;
}

}  // namespace

minidump::MDRVA DumpFile::Reserve(std::size_t size) {
  // An end of 13 becomes 16.
  end_ = (end_ + 7) & ~std::size_t{7};
  const std::size_t offset = end_;
  if (offset + size > UINT32_MAX) {
    if (error_ == 0) error_ = EFBIG;
    return 0;
  }
  end_ += size;
  return static_cast<minidump::MDRVA>(offset);
}

void DumpFile::WriteAt(minidump::MDRVA offset, const void* data, std::size_t size) {
  if (error_ != 0 || size == 0) return;
  if (!WriteAllAt(fd_, data, size, offset)) error_ = errno != 0 ? errno : EIO;
}

minidump::MDLocationDescriptor DumpFile::Append(const void* data, std::size_t size) {
  const minidump::MDRVA offset = Reserve(size);
  WriteAt(offset, data, size);
  return {static_cast<std::uint32_t>(size), offset};
}

void DumpFile::Extend(minidump::MDLocationDescriptor& location, const void* data,
                      std::size_t size) {
  if (location.data_size == 0) {
    location = Append(data, size);
    return;
  }
  // Writing at end_ without realigning keeps the new bytes right after the location's last byte.
  if (end_ + size > UINT32_MAX) {
    if (error_ == 0) error_ = EFBIG;
    return;
  }
  WriteAt(static_cast<minidump::MDRVA>(end_), data, size);
  end_ += size;
  location.data_size += static_cast<std::uint32_t>(size);
}

minidump::MDRVA DumpFile::AppendString(std::string_view utf8) {
  // A path's worth of UTF-16; a longer text is cut.
  constexpr std::size_t kUnits = 4096;
  struct {
    std::uint32_t length;
    char16_t units[kUnits + 1];
  } text;
  std::size_t count = 0;
  // Stopping two units short of kUnits leaves room for a surrogate pair, and units[kUnits] still
  // holds the terminator.
  for (std::size_t at = 0; at < utf8.size() && count + 2 <= kUnits;) {
    const char32_t code = NextCodePoint(utf8, at);
    if (code >= 0x10000) {
      // For U+1F600, 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
      text.units[count++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      text.units[count++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      text.units[count++] = static_cast<char16_t>(code);
    }
  }
  text.units[count] = 0;
  text.length = static_cast<std::uint32_t>(count * sizeof(char16_t));
  // Only the header, the used units and the terminator are written, not the whole array.
  return Append(&text, minidump::kMDStringHeaderSize + (count + 1) * sizeof(char16_t)).rva;
}

}  // namespace crash
