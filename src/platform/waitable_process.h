// A program started without a shell whose end can be waited for with a
// time limit, standing in for CreateProcess plus WaitForSingleObject on the
// process handle.
//
// Linux: posix_spawn of argv[0] (a path, no PATH search) with this
// process's environment and working directory. Destroying the object does
// not end the program: one still running is left to run and reaped by a
// thread of its own when it ends, so no zombie stays behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class WaitableProcess {
 public:
  // nullptr when the program cannot be started; `error` is then its errno.
  static std::unique_ptr<WaitableProcess> Start(const std::vector<std::wstring>& argv, int& error);
  ~WaitableProcess();
  WaitableProcess(const WaitableProcess&) = delete;
  WaitableProcess& operator=(const WaitableProcess&) = delete;

  // True when the program has ended, waiting at most `timeoutMs` for it.
  bool Wait(std::uint32_t timeoutMs);
  int pid() const { return pid_; }

 private:
  explicit WaitableProcess(int pid) : pid_(pid) {}

  int pid_;
  bool ended_ = false;
};

}  // namespace platform
