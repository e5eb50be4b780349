#include "platform/waitable_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>

#include "platform/child_reaper.h"
#include "platform/utf8.h"

extern char** environ;

namespace platform {
namespace {

// The pace of a wait; the program's end is noticed at most this late.
constexpr std::chrono::milliseconds kPollPace{10};

}  // namespace

std::unique_ptr<WaitableProcess> WaitableProcess::Start(const std::vector<std::wstring>& argv,
                                                        int& error) {
  error = 0;
  if (argv.empty()) {
    error = EINVAL;
    return nullptr;
  }
  std::vector<std::string> words;
  for (const std::wstring& word : argv) words.push_back(ToUtf8(word));
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  // A signal we ignore (SIGXFSZ) must not make the program deaf to it.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  error = ::posix_spawn(&pid, pointers[0], nullptr, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return nullptr;
  return std::unique_ptr<WaitableProcess>(new WaitableProcess(pid));
}

WaitableProcess::~WaitableProcess() {
  if (reaped_) return;
  if (HasEnded()) {
    Reap();
    return;
  }
  ReapInBackground(pid_);
}

bool WaitableProcess::HasEnded() {
  if (reaped_) return true;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
    return errno == ECHILD;  // someone reaped it already
  }
  return info.si_pid == pid_;
}

void WaitableProcess::Reap() {
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

bool WaitableProcess::AwaitEnd(std::uint32_t timeoutMs, bool stoppable) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (HasEnded()) return true;
    if (stoppable && stopWaiting_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Woken at once by StopWaiting; the program's end is looked for at the pace.
    stopped_.wait_for(lock,
                      std::min<std::chrono::steady_clock::duration>(deadline - now, kPollPace));
  }
}

bool WaitableProcess::Wait(std::uint32_t timeoutMs) {
  if (!AwaitEnd(timeoutMs, true)) return false;
  if (!reaped_) Reap();
  return true;
}

void WaitableProcess::StopWaiting() {
  {
    const std::lock_guard<std::mutex> guard(mutex_);
    stopWaiting_ = true;
  }
  stopped_.notify_all();
}

void WaitableProcess::Terminate(std::uint32_t graceMs) {
  if (reaped_) return;
  // Until the program is reaped its id names its group, even once it has
  // ended: what it started is still reached, and nothing else is.
  ::kill(-pid_, SIGTERM);
  AwaitEnd(graceMs, false);
  ::kill(-pid_, SIGKILL);
  if (AwaitEnd(graceMs, false)) Reap();
}

}  // namespace platform
