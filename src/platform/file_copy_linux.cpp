/*
 * The source is opened without following links or blocking and must be a regular file; its bytes
 * go by sendfile into a FileReplacement beside the target, which Commit renames into place.
 */
#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_replacement.h"
#include "platform/unique_fd_linux.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// Everything from `in` to `out` in the kernel; 0 or errno.
int CopyContents(int in, int out) {
  // sendfile moves at most this much per call; the loop repeats until a call returns 0 at end of
  // file.
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  for (;;) {
    const ssize_t sent = ::sendfile(out, in, nullptr, kChunk);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return errno;
    if (sent == 0) return 0;
  }
}

}  // namespace

int CopyRegularFile(const std::wstring& from, const std::wstring& to, int* copy) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const UniqueFd in(::open(ToUtf8(from).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!in.valid()) return errno;
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;

  FileReplacement out(to);
  if (out.error() != 0) return out.error();
  if (const int error = CopyContents(in.get(), out.fd()); error != 0) return error;
  if (const int error = out.Commit(); error != 0) return error;
  // The duplicate outlives `out`, whose destructor closes its own descriptor; after Commit it
  // still reads the renamed file.
  if (copy && (*copy = ::fcntl(out.fd(), F_DUPFD_CLOEXEC, 0)) < 0) return errno;
  return 0;
}

}  // namespace platform
