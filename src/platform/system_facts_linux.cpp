/*
 * Answers the SystemFacts questions from Linux (uname, the os-release files, CLOCK_BOOTTIME,
 * sysconf, getifaddrs, statvfs and the mount table) in LinuxSystemFacts. Facts() hands out one
 * InstalledFacts, built on first use, which forwards each question either to an installed fake or
 * to its own LinuxSystemFacts. While no fake is installed, a question reads only the atomic
 * hasFake_ and takes no lock. Otherwise it holds the mutex that Install also takes, so replacing a
 * fake waits for the questions already asking it.
 */
#include "platform/system_facts.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <limits>
#include <mutex>
#include <string_view>

#include "platform/file_contents.h"
#include "platform/mounts.h"
#include "platform/ui_language.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// Cap handed to ReadFileContents for each os-release file.
constexpr std::size_t kMaxOsReleaseSize = 64 * 1024;

class LinuxSystemFacts final : public SystemFacts {
 public:
  std::uint16_t UiLanguageId() override { return UiLanguageIdFromEnvironment(); }

  bool Is64BitOs() override {
    utsname name{};
    // When uname fails, the pointer width of this build is the answer.
    if (::uname(&name) != 0) return sizeof(void*) == 8;
    const std::string_view machine = name.machine;
    // Only exact machine names match; any other name, 32-bit ones included, gives false.
    for (std::string_view wide : {"x86_64", "aarch64", "arm64", "ppc64", "ppc64le", "s390x",
                                  "riscv64", "mips64", "sparc64", "loongarch64", "alpha",
                                  "ia64"}) {
      if (machine == wide) return true;
    }
    return false;
  }

  OsRelease GetOsRelease() override {
    // os-release(5): /etc first, the vendor's copy otherwise.
    for (const wchar_t* path : {L"/etc/os-release", L"/usr/lib/os-release"}) {
      if (auto contents = ReadFileContents(path, kMaxOsReleaseSize)) {
        return ParseOsRelease(*contents);
      }
    }
    // With neither file readable, the result is whatever ParseOsRelease makes of empty text.
    return ParseOsRelease("");
  }

  std::uint64_t TickCount() override {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    // For example, 12 s and 345678901 ns give 12345 ms, because the sub-millisecond part is
    // truncated.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
  }

  unsigned ProcessorCount() override {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, and 1 is reported then.
    return count > 0 ? static_cast<unsigned>(count) : 1;
  }

  bool NetworkAlive() override {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool alive = false;
    // The loop stops at the first entry that qualifies; ifa_addr can be null for some entries,
    // hence its test.
    for (const ifaddrs* entry = list; entry && !alive; entry = entry->ifa_next) {
      alive = (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK) &&
              entry->ifa_addr &&
              (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
    }
    ::freeifaddrs(list);
    return alive;
  }

  std::int64_t FreeDiskSpace(const std::wstring& path) override {
    struct statvfs info {};
    if (::statvfs(ToUtf8(path).c_str(), &info) != 0) return -1;
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    // f_bavail counts units of f_frsize; f_bsize is used when f_frsize is 0.
    const unsigned long long blockSize = info.f_frsize ? info.f_frsize : info.f_bsize;
    // Clamps instead of overflowing: with 4096-byte blocks, more than kMax/4096 available blocks
    // gives the int64 maximum. A zero block size skips this test, and the result is 0.
    if (blockSize != 0 && info.f_bavail > kMax / blockSize) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(info.f_bavail * blockSize);
  }

  std::wstring MountPointOf(const std::wstring& path) override {
    // The mount table is read afresh on every call.
    const MountTable mounts = MountTable::Current();
    const MountPoint* mount = mounts.Holding(path);
    return mount ? mount->path : std::wstring();
  }
};

// Every question passes through here, so that a test's fake is swapped out
// only after the questions in flight on it have been answered: a fake may
// then end with its scope while other threads keep asking. The real facts
// are asked without the lock.
class InstalledFacts final : public SystemFacts {
 public:
  void Install(SystemFacts* fake) {
    const std::lock_guard lock(mutex_);
    fake_ = fake;
    hasFake_ = fake != nullptr;
  }

  std::uint16_t UiLanguageId() override { return Ask(&SystemFacts::UiLanguageId); }
  bool Is64BitOs() override { return Ask(&SystemFacts::Is64BitOs); }
  OsRelease GetOsRelease() override { return Ask(&SystemFacts::GetOsRelease); }
  std::uint64_t TickCount() override { return Ask(&SystemFacts::TickCount); }
  unsigned ProcessorCount() override { return Ask(&SystemFacts::ProcessorCount); }
  bool NetworkAlive() override { return Ask(&SystemFacts::NetworkAlive); }
  std::int64_t FreeDiskSpace(const std::wstring& path) override {
    return Ask(&SystemFacts::FreeDiskSpace, path);
  }
  std::wstring MountPointOf(const std::wstring& path) override {
    return Ask(&SystemFacts::MountPointOf, path);
  }

 private:
  template <typename Result, typename... Params, typename... Args>
  Result Ask(Result (SystemFacts::*fact)(Params...), const Args&... args) {
    // The flag is read without the lock. If a fake is removed between this test and the lock, the
    // null test below falls back to real_.
    if (!hasFake_) return (real_.*fact)(args...);
    const std::lock_guard lock(mutex_);
    return ((fake_ ? *fake_ : real_).*fact)(args...);
  }

  std::mutex mutex_;
  SystemFacts* fake_ = nullptr;  // guarded by mutex_
  std::atomic<bool> hasFake_ = false;
  LinuxSystemFacts real_;
};

InstalledFacts& Installed() {
  // Constructed on the first call; C++ makes this initialisation thread-safe.
  static InstalledFacts facts;
  return facts;
}

}  // namespace

SystemFacts::~SystemFacts() = default;

SystemFacts& Facts() { return Installed(); }

void SetFactsForTesting(SystemFacts* fake) { Installed().Install(fake); }

}  // namespace platform
