/*
 * A detached thread per child waits for it with waitpid, retrying on EINTR; a failed thread start
 * is swallowed.
 */
#include "platform/child_reaper.h"

#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace platform {

void ReapInBackground(int pid) {
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace platform
