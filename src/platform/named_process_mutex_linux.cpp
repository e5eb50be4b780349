/*
 * Create tries the runtime folder, then the user's temporary folder, opening or making the lock
 * file there. It then takes a non-blocking exclusive flock and wraps the descriptor, owned or not,
 * in a Lock. NamedProcessMutex forwards owned, Release and Close to that Lock. An unowned result
 * holds no descriptor.
 */
#include "platform/named_process_mutex.h"

#include <easylogging++.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_open.h"
#include "platform/paths.h"
#include "platform/unique_fd_linux.h"
#include "platform/utf8.h"

namespace platform {

class NamedProcessMutex::Lock {
 public:
  Lock(UniqueFd fd, bool owned) : fd_(std::move(fd)), owned_(owned) {}
  bool owned() const { return owned_; }
  bool Release() {
    if (!owned_) return false;
    // Cleared first, so a failed unlock still reports not owned and a second Release returns
    // false.
    owned_ = false;
    return ::flock(fd_.get(), LOCK_UN) == 0;
  }
  // release() gives the descriptor to close, so UniqueFd never closes it again and a second Close
  // returns false.
  bool Close() { return fd_.valid() && ::close(fd_.release()) == 0; }

 private:
  UniqueFd fd_;
  bool owned_;
};

namespace {

std::string LockFileName(const std::wstring& name) {
  std::string file = ToUtf8(name);
  for (char& c : file) {
    // A '/' would reach into a subfolder and a NUL would cut the path short: "a/b" becomes
    // "a_b.lock".
    if (c == '/' || c == '\0') c = '_';
  }
  return file + ".lock";
}

std::string RuntimeDir() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  // Each folder ends in '/', so the file name is appended directly; a relative $XDG_RUNTIME_DIR is
  // skipped.
  return dir && dir[0] == '/' ? std::string(dir) + "/" : std::string();
}

// flock needs no more than a descriptor of our own file, made here when
// missing; a link or a stranger's file under the name is refused.
UniqueFd OpenLockFile(const std::string& path) {
  return UniqueFd(OpenForWriting(path.c_str(), WriteOpening::kAppendOrCreate));
}

}  // namespace

NamedProcessMutex::NamedProcessMutex(std::unique_ptr<Lock> lock) : lock_(std::move(lock)) {}

NamedProcessMutex::~NamedProcessMutex() = default;

std::unique_ptr<NamedProcessMutex> NamedProcessMutex::Create(const std::wstring& name,
                                                             bool* alreadyExists) {
  if (alreadyExists) *alreadyExists = false;
  const std::string file = LockFileName(name);
  UniqueFd fd;
  for (const std::string& dir : {RuntimeDir(), ToUtf8(GetTempDir())}) {
    if (dir.empty()) continue;
    fd = OpenLockFile(dir + file);
    if (fd.valid()) break;
    LOG(WARNING) << "NamedProcessMutex: cannot open " << dir << file << ": "
                 << std::strerror(errno);
  }
  if (!fd.valid()) return nullptr;

  int result;
  do {
    result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  const int error = result == 0 ? 0 : errno;
  // EWOULDBLOCK means another open of the file holds the lock, even one in this process.
  if (error == EWOULDBLOCK) {
    if (alreadyExists) *alreadyExists = true;
  } else if (error != 0) {
    LOG(WARNING) << "NamedProcessMutex: cannot lock " << file << ": " << std::strerror(error);
  }
  const bool owned = error == 0;
  if (!owned) fd.reset();
  return std::unique_ptr<NamedProcessMutex>(
      new NamedProcessMutex(std::make_unique<Lock>(std::move(fd), owned)));
}

bool NamedProcessMutex::owned() const { return lock_->owned(); }

bool NamedProcessMutex::Release() { return lock_->Release(); }

bool NamedProcessMutex::Close() { return lock_->Close(); }

}  // namespace platform
