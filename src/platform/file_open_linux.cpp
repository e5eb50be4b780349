#include "platform/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int OpenForWriting(const char* path, WriteOpening how) {
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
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
  }
  const int fd = ::open(path, flags, 0600);
  if (fd < 0 || how == WriteOpening::kCreateNew) return fd;
  // What was there already must be a file of ours: a stranger's file
  // written to would hand him what we write.
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = EINVAL;
  } else if (info.st_uid != ::geteuid()) {
    error = EPERM;
  } else if (::fcntl(fd, F_SETFL, O_APPEND) != 0) {  // blocking again, as files are
    error = errno;
  }
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace platform
