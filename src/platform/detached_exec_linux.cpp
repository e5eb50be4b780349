#include "platform/detached_exec.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Between fork and exec: async-signal-safe calls only.
[[noreturn]] void FailInChild(int reportFd) {
  const int error = errno;
  while (::write(reportFd, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// The child of _Fork has one thread, but glibc does not know it: its
// setgroups/setgid/setuid would try to change every thread it remembers and
// may wait for one half made at the fork. The system calls act on this one.
[[noreturn]] void ExecInChild(int reportFd, const DetachedIdentity* identity, const char* path,
                              char* const argv[], char* const envp[]) {
  if (identity &&
      (::syscall(SYS_setgroups, static_cast<long>(identity->groupCount), identity->groups) != 0 ||
       ::syscall(SYS_setgid, static_cast<long>(identity->gid)) != 0 ||
       ::syscall(SYS_setuid, static_cast<long>(identity->uid)) != 0)) {
    FailInChild(reportFd);
  }
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(path, argv, envp);
  FailInChild(reportFd);
}

}  // namespace

int ExecDetached(const char* path, char* const argv[], char* const envp[],
                 const DetachedIdentity* identity) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;
  const pid_t middle = ::_Fork();
  if (middle < 0) {
    const int error = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return error;
  }
  if (middle == 0) {
    if (::setsid() < 0) FailInChild(pipeFds[1]);
    const pid_t program = ::_Fork();
    if (program < 0) FailInChild(pipeFds[1]);
    if (program > 0) ::_exit(0);
    ExecInChild(pipeFds[1], identity, path, argv, envp);
  }
  ::close(pipeFds[1]);
  int reported = 0;
  ssize_t got = 0;
  while ((got = ::read(pipeFds[0], &reported, sizeof reported)) < 0 && errno == EINTR) {
  }
  ::close(pipeFds[0]);
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  return got == static_cast<ssize_t>(sizeof reported) ? reported : 0;
}

}  // namespace platform
