#pragma once
// Reads a text file (a /proc file) line by line through a caller's buffer,
// for the compromised context. A line longer than the buffer is returned
// cut to its size; the rest of it is skipped.

#include <cstddef>
#include <string_view>

namespace crash {

class LineReader {
 public:
  LineReader(int fd, char* buffer, std::size_t capacity)
      : fd_(fd), buffer_(buffer), capacity_(capacity) {}

  // The next line without its '\n'; false at the end or on a read error.
  bool Next(std::string_view& line);

 private:
  bool Fill();
  // Drops what is left of an overlong line; false at the end.
  bool SkipToNextLine();

  int fd_;
  char* buffer_;
  std::size_t capacity_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool cut_ = false;  // the last line returned was cut
};

}  // namespace crash
