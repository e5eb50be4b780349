/*
 * Escapes control bytes before text is logged. Bytes from 0x80 up pass through unchanged, so UTF-8
 * text stays readable.
 */
#include "net/log_text.h"

#include "platform/utf8.h"

std::string ForLog(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      escaped += c;
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      // The byte's high and low nibbles become two hex digits: 0x1b gives "\x1b".
      escaped += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xf]};
    }
  }
  return escaped;
}

std::string ForLog(const std::wstring& text) { return ForLog(platform::ToUtf8(text)); }
