/*
 * Formats numbers and byte strings as lower-case hexadecimal through snprintf.
 */
#include "hex_text.h"

#include <cinttypes>
#include <cstdio>

namespace stubctl {

std::string HexNumber(std::uint64_t value, int digits) {
  // 24 bytes hold "0x", sixteen digits and the terminator.
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*" PRIx64, digits, value);
  return text;
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

}  // namespace stubctl
