#include "install_log.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/file_replacement.h"
#include "platform/utf8.h"

namespace package {

InstallLog::~InstallLog() {
  if (file_ != nullptr) std::fclose(file_);
}

// A new file put in place of whatever has the name: a link planted there,
// or a file someone else made for us to fill, is replaced, never written to.
bool InstallLog::Open(const std::string& path, std::string& error) {
  platform::FileReplacement file(platform::FromUtf8(path));
  int failure = file.Commit();
  if (failure == 0) {
    const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
    file_ = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (file_ == nullptr) failure = errno;
    if (file_ == nullptr && fd >= 0) ::close(fd);
  }
  if (failure != 0) {
    error = "cannot write the log file " + path + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

void InstallLog::Line(const std::string& text) {
  if (file_ == nullptr) return;
  timeval now{};
  ::gettimeofday(&now, nullptr);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(file_, "%s.%03d   %s\n", stamp, static_cast<int>(now.tv_usec / 1000), text.c_str());
  std::fflush(file_);
}

}  // namespace package
