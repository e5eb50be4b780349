/*
 * The constructor makes the temporary file, Write and Commit record their first failure in error_
 * and then do nothing, and the destructor unlinks the temporary unless Commit renamed it.
 */
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/utf8.h"

namespace platform {

FileReplacement::FileReplacement(const std::wstring& target)
    : target_(ToUtf8(target)), temporary_(target_ + ".XXXXXX") {
  // mkostemp fills in the six X's of temporary_ in place and creates the file exclusively, mode
  // 0600.
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) error_ = errno;
}

FileReplacement::~FileReplacement() {
  if (fd_ < 0) return;
  ::close(fd_);
  if (!committed_) ::unlink(temporary_.c_str());
}

bool FileReplacement::Write(const std::string& bytes) {
  if (error_ != 0) return false;
  // write may take fewer bytes than asked; the loop goes on from where it stopped.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      error_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

int FileReplacement::Commit() {
  if (error_ == 0 && !committed_) {
    if (std::rename(temporary_.c_str(), target_.c_str()) == 0) {
      committed_ = true;
    } else {
      error_ = errno;
    }
  }
  return error_;
}

}  // namespace platform
