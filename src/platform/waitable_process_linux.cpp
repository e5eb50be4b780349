#include "platform/waitable_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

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
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  error = ::posix_spawn(&pid, pointers[0], nullptr, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return nullptr;
  return std::unique_ptr<WaitableProcess>(new WaitableProcess(pid));
}

WaitableProcess::~WaitableProcess() {
  if (ended_) return;
  const pid_t pid = pid_;
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the program stays a zombie until we exit.
  }
}

bool WaitableProcess::Wait(std::uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!ended_) {
    const pid_t done = ::waitpid(pid_, nullptr, WNOHANG);
    if (done == pid_ || (done < 0 && errno == ECHILD)) {
      ended_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kPollPace);
  }
  return ended_;
}

}  // namespace platform
