/*
 * Both reads convert the path to UTF-8, open it and give the owned descriptor to one chunked read
 * loop; they differ only in the opening, ReadOwnFileContents going through OpenForReading's
 * checks.
 */
#include "platform/file_contents.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_open.h"
#include "platform/unique_fd_linux.h"
#include "platform/utf8.h"

namespace platform {

namespace {

std::optional<std::string> ReadContents(const UniqueFd& fd, std::size_t maxBytes) {
  // A failed open leaves an invalid descriptor, reported as nullopt.
  if (!fd.valid()) return std::nullopt;
  std::string contents;
  char chunk[16384];
  // The limit is checked before each read: maxBytes 0 gives an empty string unread, and maxBytes
  // 20000 asks for 16384 bytes, then at most 3616.
  while (contents.size() < maxBytes) {
    const std::size_t want = std::min(sizeof chunk, maxBytes - contents.size());
    const ssize_t got = ::read(fd.get(), chunk, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;  // EISDIR among others
    if (got == 0) break;
    contents.append(chunk, static_cast<std::size_t>(got));
  }
  return contents;
}

}  // namespace

std::optional<std::string> ReadFileContents(const std::wstring& path,
                                            std::size_t maxBytes) {
  return ReadContents(UniqueFd(::open(ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC)), maxBytes);
}

std::optional<std::string> ReadOwnFileContents(const std::wstring& path,
                                               std::size_t maxBytes) {
  return ReadContents(UniqueFd(OpenForReading(ToUtf8(path).c_str())), maxBytes);
}

}  // namespace platform
