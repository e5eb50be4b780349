#include "platform/private_temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/unique_fd_linux.h"

namespace platform {
namespace {

// "installer-stub-<uid>" and ".1" to ".15"; then mkdtemp.
constexpr int kNumberedNames = 16;

std::mutex g_lock;
// The mkdtemp folder this process made, used again while it passes.
std::string g_lastResort;

// Where the folder is made: $TMPDIR when it names a directory, else /tmp;
// without trailing '/'.
std::string Base() {
  const char* tmpdir = std::getenv("TMPDIR");
  struct stat info {};
  std::string base =
      tmpdir && *tmpdir && ::stat(tmpdir, &info) == 0 && S_ISDIR(info.st_mode) ? tmpdir : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base == "/" ? "" : base;
}

// Why `path` is no folder only this user can enter; empty when it is.
std::string Fault(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  if (S_ISLNK(info.st_mode)) return "is a link";
  if (!S_ISDIR(info.st_mode)) return "is no folder";
  if (info.st_uid != ::geteuid()) return "belongs to user " + std::to_string(info.st_uid);
  if ((info.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", info.st_mode & 07777);
    return std::string("has mode ") + mode;
  }
  return {};
}

// A umask or a set-group-id parent may have changed the mode mkdir was given.
void MakePrivate(const std::string& path) {
  const UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.valid()) ::fchmod(folder.get(), 0700);
}

// Makes `path` when missing; empty, or why it cannot serve.
std::string Claim(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) {
    MakePrivate(path);
  } else if (errno != EEXIST) {
    return std::string("cannot be made: ") + std::strerror(errno);
  }
  return Fault(path);
}

std::string LastResort(const std::string& stem) {
  if (!g_lastResort.empty() && Fault(g_lastResort).empty()) return g_lastResort;
  std::string path = stem + ".XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) return {};
  MakePrivate(path);
  if (!Fault(path).empty()) return {};
  return g_lastResort = path;
}

}  // namespace

PrivateTempDir FindPrivateTempDir() {
  const std::string stem = Base() + "/installer-stub-" + std::to_string(::geteuid());
  const std::lock_guard<std::mutex> guard(g_lock);
  PrivateTempDir result;
  for (int number = 0; number < kNumberedNames; ++number) {
    const std::string path = number == 0 ? stem : stem + "." + std::to_string(number);
    const std::string fault = Claim(path);
    if (fault.empty()) {
      result.path = path + "/";
      return result;
    }
    if (number == 0) result.passedOver = stem + " " + fault;
  }
  const std::string path = LastResort(stem);
  if (!path.empty()) result.path = path + "/";
  return result;
}

}  // namespace platform
