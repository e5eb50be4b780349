#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/unique_fd_linux.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// Everything from `in` to `out` in the kernel; 0 or errno.
int CopyContents(int in, int out) {
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  for (;;) {
    const ssize_t sent = ::sendfile(out, in, nullptr, kChunk);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return errno;
    if (sent == 0) return 0;
  }
}

}  // namespace

int CopyRegularFile(const std::wstring& from, const std::wstring& to) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const UniqueFd in(::open(ToUtf8(from).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!in.valid()) return errno;
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;

  const std::string target = ToUtf8(to);
  std::string temporary = target + ".XXXXXX";
  const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) return errno;
  int error = CopyContents(in.get(), out);
  // A full disk may only show when the file is closed.
  if (::close(out) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace platform
