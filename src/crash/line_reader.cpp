/*
 * Keeps the unread bytes between start_ and end_ of the caller's buffer. Next returns views into
 * it, and Fill slides the rest to the front before reading more. A returned view holds only until
 * the next call, which may move or overwrite those bytes.
 */
#include "crash/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace crash {

bool LineReader::Fill() {
  if (eof_) return false;
  if (start_ > 0) {
    std::memmove(buffer_, buffer_ + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  // With a full buffer and no newline, Next returns what it has as a cut line.
  if (end_ == capacity_) return false;
  ssize_t got;
  do {
    got = ::read(fd_, buffer_ + end_, capacity_ - end_);
  } while (got < 0 && errno == EINTR);
  // A read error ends reading just as the end of the file does.
  if (got <= 0) {
    eof_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(got);
  return true;
}

bool LineReader::SkipToNextLine() {
  for (;;) {
    const void* newline = std::memchr(buffer_ + start_, '\n', end_ - start_);
    if (newline) {
      start_ = static_cast<const char*>(newline) - buffer_ + 1;
      return true;
    }
    start_ = end_ = 0;
    if (!Fill()) return false;
  }
}

bool LineReader::Next(std::string_view& line) {
  if (cut_) {
    cut_ = false;
    if (!SkipToNextLine()) return false;
  }
  for (;;) {
    const void* newline = std::memchr(buffer_ + start_, '\n', end_ - start_);
    if (newline) {
      const std::size_t at = static_cast<const char*>(newline) - buffer_;
      line = std::string_view(buffer_ + start_, at - start_);
      start_ = at + 1;
      return true;
    }
    if (Fill()) continue;
    if (end_ == start_) return false;
    // A last line without '\n', or one that fills the whole buffer.
    line = std::string_view(buffer_ + start_, end_ - start_);
    // Fill failed before the end, so the buffer was full. cut_ makes the following call skip the
    // line's tail.
    cut_ = !eof_;
    start_ = end_;
    return true;
  }
}

}  // namespace crash
