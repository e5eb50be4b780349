/*
 * Parses layout attribute text into ints, lengths, booleans, rects, sizes and colours; each parser
 * yields nullopt unless the whole trimmed text matches. ParseLength builds on ParseInt and adds
 * the ±kMaxLength bound. ParseRect and ParseSize split on commas through ParseInts, which hands
 * every field to ParseLength, so each field gets the same trimming and range rules.
 */
#include "ui/attribute_values.h"

#include <array>
#include <charconv>

namespace ui {
namespace {

// Strips only space, tab, CR and LF from both ends; an all-blank value becomes empty, which every
// caller rejects.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits "a,b,c" into exactly N lengths.
template <size_t N>
std::optional<std::array<int, N>> ParseInts(std::string_view value) {
  std::array<int, N> out{};
  for (size_t i = 0; i < N; ++i) {
    // Exactly N-1 commas are required: each field but the last must end at a comma, and the last
    // must find none. For "1,2,3" with N=2, the last field is "2,3", which still has a comma, so
    // the result is nullopt; "1,2" with N=4 fails at the third field.
    const size_t comma = value.find(',');
    const bool last = i + 1 == N;
    if (last != (comma == std::string_view::npos)) return std::nullopt;
    const auto number = ParseLength(value.substr(0, comma));
    if (!number) return std::nullopt;
    out[i] = *number;
    if (!last) value.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace

std::optional<int> ParseInt(std::string_view value) {
  value = Trim(value);
  // from_chars accepts a leading '-' but not '+', so '+' is dropped here.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  int out = 0;
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, out);
  // The empty check catches " " and a lone "+"; ptr != end rejects trailing text such as "12px";
  // ec rejects values beyond int.
  if (value.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return out;
}

std::optional<int> ParseLength(std::string_view value) {
  const std::optional<int> length = ParseInt(value);
  // The bound is inclusive: 65536 passes and 65537 yields nullopt.
  if (!length || *length < -kMaxLength || *length > kMaxLength) return std::nullopt;
  return length;
}

std::optional<bool> ParseBool(std::string_view value) {
  value = Trim(value);
  // Only these exact lowercase words and digits are accepted; "True" or "yes" yield nullopt.
  if (value == "true" || value == "1") return true;
  if (value == "false" || value == "0") return false;
  return std::nullopt;
}

std::optional<Rect> ParseRect(std::string_view value) {
  const auto v = ParseInts<4>(value);
  if (!v) return std::nullopt;
  return Rect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::optional<Size> ParseSize(std::string_view value) {
  const auto v = ParseInts<2>(value);
  if (!v) return std::nullopt;
  return Size{(*v)[0], (*v)[1]};
}

std::optional<Color> ParseColor(std::string_view value) {
  value = Trim(value);
  if (value.empty() || value.front() != '#') return std::nullopt;
  value.remove_prefix(1);
  if (value.size() != 6 && value.size() != 8) return std::nullopt;
  Color out = 0;
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, out, 16);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  // Six digits are taken as opaque: "#336699" becomes 0xFF336699, while "#80336699" is kept as
  // written.
  return value.size() == 6 ? (out | 0xFF000000) : out;
}

}  // namespace ui
