/*
 * Parses a line such as "7f12a000-7f12b000 r-xp 00001000 08:01 1234 /usr/lib/x.so" by consuming a
 * string_view from the front. HexNumber, Expect and Field each remove what they read.
 */
#include "crash/memory_mapping.h"

namespace crash {

namespace {

bool HexNumber(std::string_view& text, std::uint64_t& value) {
  value = 0;
  std::size_t used = 0;
  for (; used < text.size(); ++used) {
    const char c = text[used];
    int digit;
    // Only lowercase hex digits are taken, and the first other character ends the number.
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  text.remove_prefix(used);
  // No digits means failure, as for a line starting with '-'.
  return used > 0;
}

bool Expect(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// The next field up to a blank, and the blanks after it.
std::string_view Field(std::string_view& text) {
  const std::size_t end = text.find(' ');
  const std::string_view field = text.substr(0, end);
  // With no blank left, the whole rest is the field and text ends empty.
  text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return field;
}

}  // namespace

bool MemoryMapping::Parse(std::string_view line, MemoryMapping& mapping) {
  if (!HexNumber(line, mapping.start) || !Expect(line, '-') || !HexNumber(line, mapping.end) ||
      !Expect(line, ' ')) {
    return false;
  }
  const std::string_view perms = Field(line);
  std::string_view offset = Field(line);
  if (perms.size() < 4 || !HexNumber(offset, mapping.offset)) return false;
  mapping.readable = perms[0] == 'r';
  mapping.executable = perms[2] == 'x';
  Field(line);  // device
  Field(line);  // inode
  // The rest of the line, blanks included, becomes the path, which is empty for an anonymous
  // mapping.
  mapping.path = line;
  // An empty or inverted range is refused.
  return mapping.start < mapping.end;
}

}  // namespace crash
