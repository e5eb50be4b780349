#pragma once
// A line of text put together in a fixed buffer, for the compromised
// context where no string may allocate. What does not fit is cut off; the
// text stays NUL-terminated.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace crash {

template <std::size_t Capacity>
class TextBuilder {
 public:
  TextBuilder& Add(std::string_view text) {
    for (char c : text) Put(c);
    return *this;
  }
  // Decimal, with leading zeros up to `minDigits`.
  TextBuilder& AddNumber(std::uint64_t value, int minDigits = 1) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (int pad = count; pad < minDigits; ++pad) Put('0');
    while (count > 0) Put(digits[--count]);
    return *this;
  }
  TextBuilder& AddSigned(std::int64_t value) {
    if (value < 0) Put('-');
    return AddNumber(value < 0 ? 0 - static_cast<std::uint64_t>(value)
                               : static_cast<std::uint64_t>(value));
  }

  const char* c_str() const { return text_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {text_, size_}; }

 private:
  void Put(char c) {
    if (size_ + 1 >= Capacity) return;
    text_[size_++] = c;
    text_[size_] = '\0';
  }

  char text_[Capacity] = {};
  std::size_t size_ = 0;
};

}  // namespace crash
