/*
 * Case-insensitive helpers for raw header text of one or more lines. They read the text in place
 * and copy nothing. FindName finds a field name only where a line begins. Value and RawValue take
 * the rest of that line from an offset just past the name, and LeadingNumber turns the start of
 * such a value into a number.
 */
#include "download/header_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace header_text {

std::size_t FindName(std::string_view text, std::string_view name) {
  const auto sameLetter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  for (auto from = text.begin();;) {
    const auto at = std::search(from, text.end(), name.begin(), name.end(), sameLetter);
    if (at == text.end()) return std::string_view::npos;
    // A match counts only at the start of the text or just after a newline, so "X-Content-Range:"
    // does not match "Content-Range"; the search then goes on one character further.
    if (at == text.begin() || at[-1] == '\n') return static_cast<std::size_t>(at - text.begin());
    from = at + 1;
  }
}

std::size_t LineEnd(std::string_view text, std::size_t from) {
  // The npos of a last line without CR or LF is clamped to the size, so that line runs to the end
  // of the text.
  return std::min(text.find_first_of("\r\n", from), text.size());
}

std::string_view RawValue(std::string_view text, std::size_t from) {
  // An offset past the end gives an empty view instead of the out_of_range that substr would
  // throw.
  from = std::min(from, text.size());
  return text.substr(from, LineEnd(text, from) - from);
}

std::string_view Value(std::string_view text, std::size_t from) {
  std::string_view value = RawValue(text, from);
  value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
  return value;
}

std::int64_t LeadingNumber(std::string_view text) {
  // from_chars would take a minus sign as well.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return 0;
  std::int64_t value = 0;
  // Parsing stops at the first non-digit, so "206 Partial" gives 206; a number too big for int64
  // gives 0.
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return 0;
  return value;
}

}  // namespace header_text
