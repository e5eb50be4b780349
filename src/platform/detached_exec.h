// The start of a detached program below StartDetachedProcess, usable from a
// signal handler as well (the crash handler's "-dmp" run): only
// async-signal-safe calls, no allocation, and _Fork rather than fork, whose
// atfork handlers take malloc's locks.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform {

// Who the program runs as, when not as this process.
struct DetachedIdentity {
  uid_t uid = 0;
  gid_t gid = 0;
  const gid_t* groups = nullptr;
  std::size_t groupCount = 0;
};

// Runs `path` (no PATH search) with the NULL-terminated `argv` and `envp`,
// in a session of its own, with default signal dispositions and an empty
// signal mask, as `identity` when given. A double fork: the middle process
// ends at once, so the program is adopted by init and never becomes our
// zombie. 0 once the program has replaced the child (a close-on-exec pipe
// tells), else the errno of the step that failed.
int ExecDetached(const char* path, char* const argv[], char* const envp[],
                 const DetachedIdentity* identity);

}  // namespace platform
