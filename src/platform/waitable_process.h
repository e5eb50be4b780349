// A program started without a shell whose end can be waited for with a
// time limit, standing in for CreateProcess plus WaitForSingleObject on the
// process handle, and for TerminateProcess.
//
// Linux: posix_spawn of argv[0] (a path, no PATH search) with this
// process's environment and working directory, default signal dispositions,
// in a process group of its own, so that ending it also ends what it
// started. Destroying the object does not end the program: one still
// running is left to run and reaped by a thread of its own when it ends,
// so no zombie stays behind.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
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

  // True when the program has ended, waiting at most `timeoutMs` for it;
  // false at once after StopWaiting.
  bool Wait(std::uint32_t timeoutMs);
  // Any thread: a Wait in progress returns at once, and so does every later
  // one. The program runs on.
  void StopWaiting();
  // Ends the program and every process of its group: SIGTERM, then SIGKILL
  // for whatever is left after `graceMs`. Returns once the program is
  // reaped, or, should it not end even then, after another `graceMs`.
  void Terminate(std::uint32_t graceMs);
  int pid() const { return pid_; }

 private:
  explicit WaitableProcess(int pid) : pid_(pid) {}

  // True once the program has ended; it is not reaped yet, so that its id
  // still names its group and no other.
  bool HasEnded();
  // Waits until the program has ended (true) or `timeoutMs` passed or,
  // when `stoppable`, StopWaiting was called (false).
  bool AwaitEnd(std::uint32_t timeoutMs, bool stoppable);
  void Reap();

  int pid_;
  bool reaped_ = false;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopWaiting_ = false;  // guarded by mutex_
};

}  // namespace platform
