#include "platform/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// What was there already must be a file of ours: a stranger's file written
// to would hand him what we write, read from would give us his bytes. The
// descriptor, opened non-blocking so that a FIFO is never waited on, gets
// `statusFlags` instead; closed on failure.
int OurFileOnly(int fd, int statusFlags) {
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    error = EINVAL;
  } else if (info.st_uid != ::geteuid()) {
    error = EPERM;
  } else if (::fcntl(fd, F_SETFL, statusFlags) != 0) {  // blocking again, as files are
    error = errno;
  }
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

int OpenForWriting(const char* path, WriteOpening how) {
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  int kept = O_APPEND;
  switch (how) {
    case WriteOpening::kCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case WriteOpening::kAppendExisting:
      flags |= O_APPEND | O_NONBLOCK;
      break;
    case WriteOpening::kAppendOrCreate:
      flags |= O_APPEND | O_NONBLOCK | O_CREAT;
      break;
    case WriteOpening::kUpdateOrCreate:
      // An appending descriptor would put every pwrite at the end.
      flags |= O_NONBLOCK | O_CREAT;
      kept = 0;
      break;
  }
  const int fd = ::open(path, flags, 0600);
  if (fd < 0 || how == WriteOpening::kCreateNew) return fd;
  return OurFileOnly(fd, kept);
}

int OpenForReading(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  return fd < 0 ? fd : OurFileOnly(fd, 0);
}

}  // namespace platform
