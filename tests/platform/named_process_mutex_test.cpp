/*
 * Tests a lock shared between processes by name, running this same test program again as a child
 * process. Child re-executes /proc/self/exe filtered to NamedProcessMutexChild.Role and sets a
 * role variable. In the "probe" role the child reports by exit code what Create found. In the
 * "hold" role it takes the lock, prints a marker and keeps the lock until its stdin closes. The
 * fixture points XDG_RUNTIME_DIR at a fresh folder and puts a per-PID lock name in the
 * environment. Each child inherits both, so parent and child contend for one lock file.
 */
#include "platform/named_process_mutex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "fixtures/private_temp_dir.h"
#include "fixtures/scoped_env.h"
#include "fixtures/stranger.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wait_until.h"
#include "platform/utf8.h"

// The POSIX global that Child copies the environment from, so the child sees the fixture's
// XDG_RUNTIME_DIR and lock name.
extern char** environ;

namespace {

using platform::NamedProcessMutex;
using test::ScopedEnv;
using test::TempDir;

// Role skips when this is unset, so a plain run of the suite passes over the helper test.
constexpr char kRoleVariable[] = "PLATFORM_TEST_MUTEX_ROLE";
// Carries the lock name from the parent to the child; MutexName reads it back in both processes.
constexpr char kNameVariable[] = "PLATFORM_TEST_MUTEX_NAME";

// Exit codes of the "probe" role.
constexpr int kProbeOwned = 10;
// These codes stay clear of 0, 1 and 2, which the hold role uses, and of 127, which the child uses
// when execve fails.
constexpr int kProbeAlreadyExists = 11;
// Any other outcome, such as a null mutex, or an owned lock with alreadyExists set.
constexpr int kProbeOther = 12;

// This test program, rerun with one test and a role in its environment.
class Child {
 public:
  // The strings are copied into `env` first because `envp` only points into them. Both vectors and
  // `argv` live until execve runs in this same scope.
  explicit Child(const std::string& role) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
    env.push_back(std::string(kRoleVariable) + "=" + role);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=NamedProcessMutexChild.Role";
    char* argv[] = {program.data(), filter.data(), nullptr};

    int input[2], output[2];
    // O_CLOEXEC keeps the other pipe ends out of the exec'd program. dup2 clears the flag on its
    // copies, so only fds 0 and 1 survive exec.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) std::abort();
    // In the child, _exit(127) after a failed execve stops the forked copy from running gtest or
    // the parent's destructors.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(input[0], 0);
      ::dup2(output[1], 1);
      ::execve(program.c_str(), argv, envp.data());
      ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    // The parent closed the child's ends of both pipes. Closing stdin_ therefore gives the child
    // EOF, and the child's exit gives EOF on stdout_.
    stdin_ = input[1];
    stdout_ = output[0];
  }
  // Stdin is closed before waiting, because a "hold" child only exits at EOF; otherwise Wait would
  // block forever. Wait is skipped when it has already run, since it sets pid_ to -1.
  ~Child() {
    CloseStdin();
    ::close(stdout_);
    if (pid_ > 0) Wait();
  }

  // True once the child printed `marker`, false after 10 s or at its end.
  bool WaitFor(const std::string& marker) {
    // Output is accumulated because the marker may arrive split across several reads.
    std::string seen;
    while (seen.find(marker) == std::string::npos) {
      pollfd entry{stdout_, POLLIN, 0};
      char buffer[256];
      // The 10 s limit applies to each wait for data, not to the whole search.
      if (::poll(&entry, 1, 10000) <= 0) return false;
      const ssize_t got = ::read(stdout_, buffer, sizeof buffer);
      // A read of 0 means the child closed its end, usually by exiting.
      if (got <= 0) return false;
      seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  void CloseStdin() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }
  // Returns the exit code, or -1 when the child ended by a signal. Resetting pid_ keeps the
  // destructor from waiting a second time.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
};

std::wstring MutexName() { return platform::FromUtf8(std::getenv(kNameVariable)); }

// Runs only as a child of the tests below.
TEST(NamedProcessMutexChild, Role) {
  // Create runs before the role is checked, so both roles contend for the same lock.
  const char* role = std::getenv(kRoleVariable);
  if (!role) GTEST_SKIP() << "helper for the NamedProcessMutex tests";
  bool alreadyExists = false;
  auto mutex = NamedProcessMutex::Create(MutexName(), &alreadyExists);
  // _exit keeps gtest from finishing the child run, which would replace this exit code with its
  // own.
  if (std::string(role) == "probe") {
    ::_exit(mutex && mutex->owned() && !alreadyExists   ? kProbeOwned
            : mutex && !mutex->owned() && alreadyExists ? kProbeAlreadyExists
                                                        : kProbeOther);
  }
  // "hold": keep the lock until the parent closes our input.
  if (!mutex || !mutex->owned()) ::_exit(1);
  // The write goes straight to fd 1, with no stdio buffer, so WaitFor sees "locked\n" at once.
  if (::write(1, "\nlocked\n", 8) != 8) ::_exit(2);
  char byte;
  // Blocks until the parent closes the pipe; the lock stays held the whole time.
  while (::read(0, &byte, 1) > 0) {
  }
  ::_exit(0);
}

class NamedProcessMutexTest : public testing::Test {
 protected:
  // The PID in the name keeps parallel runs apart, and the '/' is there for the file-name test
  // below. dir_ is declared first, so it exists before runtime_ reads dir_.str().
  NamedProcessMutexTest()
      : runtime_("XDG_RUNTIME_DIR", dir_.str()),
        name_(kNameVariable, "QRB_Downloader_180/test." + std::to_string(::getpid())) {}

  TempDir dir_;
  ScopedEnv runtime_;
  ScopedEnv name_;
};

TEST_F(NamedProcessMutexTest, SecondProcessSeesItUntilReleased) {
  // alreadyExists starts at the opposite of the expected value, so the test shows that Create
  // writes it. The same pattern is used below.
  bool alreadyExists = true;
  auto mutex = NamedProcessMutex::Create(MutexName(), &alreadyExists);
  ASSERT_TRUE(mutex);
  EXPECT_TRUE(mutex->owned());
  EXPECT_FALSE(alreadyExists);
  // The '/' of the name does not make a subdirectory.
  EXPECT_TRUE(std::filesystem::exists(
      dir_.File("QRB_Downloader_180_test." + std::to_string(::getpid()) + ".lock")));

  // The temporary Child is waited on here. Its destructor then only closes the pipes.
  EXPECT_EQ(Child("probe").Wait(), kProbeAlreadyExists);
  EXPECT_TRUE(mutex->Release());
  EXPECT_FALSE(mutex->owned());
  // Releasing a lock that is no longer owned reports false.
  EXPECT_FALSE(mutex->Release());
  EXPECT_EQ(Child("probe").Wait(), kProbeOwned);
}

TEST_F(NamedProcessMutexTest, HolderInAnotherProcessAndItsExit) {
  {
    Child holder("hold");
    // The probe must not start until the holder has confirmed the lock; otherwise the two would
    // race.
    ASSERT_TRUE(holder.WaitFor("locked\n"));
    bool alreadyExists = false;
    auto mutex = NamedProcessMutex::Create(MutexName(), &alreadyExists);
    ASSERT_TRUE(mutex);
    EXPECT_FALSE(mutex->owned());
    EXPECT_TRUE(alreadyExists);
    // EOF ends the holder's read loop, and its exit releases the lock.
    holder.CloseStdin();
    EXPECT_EQ(holder.Wait(), 0);
  }
  // The kernel dropped the lock with the process.
  bool alreadyExists = true;
  auto mutex = NamedProcessMutex::Create(MutexName(), &alreadyExists);
  ASSERT_TRUE(mutex);
  EXPECT_TRUE(mutex->owned());
  EXPECT_FALSE(alreadyExists);
}

TEST_F(NamedProcessMutexTest, SameProcessAndDestructorRelease) {
  // A null out-parameter is accepted.
  auto first = NamedProcessMutex::Create(MutexName(), nullptr);
  ASSERT_TRUE(first && first->owned());
  bool alreadyExists = false;
  // A second handle in the same process is not owned, so ownership belongs to the handle, not the
  // process.
  auto second = NamedProcessMutex::Create(MutexName(), &alreadyExists);
  ASSERT_TRUE(second);
  EXPECT_TRUE(alreadyExists);
  EXPECT_FALSE(second->owned());
  // Destroying the first handle releases the lock, so the third Create owns it.
  first.reset();
  EXPECT_TRUE(NamedProcessMutex::Create(MutexName(), nullptr)->owned());
}

TEST_F(NamedProcessMutexTest, FallsBackToTempDirWithoutRuntimeDir) {
  TempDir temp;
  ScopedEnv tmpdir("TMPDIR", temp.str());
  // The runtime folder is tried unset and as a missing path; both cases fall back to the per-user
  // private folder under TMPDIR.
  for (const std::optional<std::string>& runtime :
       {std::optional<std::string>(), std::optional<std::string>(dir_.File("missing"))}) {
    ScopedEnv env("XDG_RUNTIME_DIR", runtime);
    auto mutex = NamedProcessMutex::Create(L"fallback", nullptr);
    ASSERT_TRUE(mutex);
    EXPECT_TRUE(mutex->owned());
    EXPECT_TRUE(std::filesystem::exists(
        test::PrivateTempDirIn(temp.path(), ::geteuid()) / "fallback.lock"));
  }
}

// Without a runtime folder, as the review found it: another user of the
// machine holds a lock of that name in the shared temporary folder; ours is
// in a folder of our own and is ours.
TEST_F(NamedProcessMutexTest, AStrangerCannotHoldItInTheSharedTemporaryFolder) {
  std::string why;
  // Yields another user's ids, or fills `why` when no such user can be used.
  const std::optional<test::UserIds> stranger = test::Stranger(why);
  if (!stranger) GTEST_SKIP() << why;
  test::SharedFolder shared;
  const std::string output = shared.path() / "stranger.out";
  // The other user's shell opens the lock file on fd 9, takes a non-blocking flock and prints
  // "locked". It then sleeps so the lock stays held.
  const std::string script = "cd '" + shared.path().string() +
                             "' && exec 9>>QRB_Downloader_180.lock && flock -n 9 && echo locked "
                             "&& exec sleep 600";
  const auto holder = test::StartShellAs(*stranger, script, output);
  // The other user's lock must be in place before Create runs.
  ASSERT_TRUE(test::WaitUntil([&] { return test::ReadFile(output) == "locked\n"; }))
      << "the stranger never held the lock";
  ScopedEnv tmpdir("TMPDIR", shared.path().string());
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  bool alreadyExists = true;
  // With the runtime folder unset, Create uses this user's own subfolder of TMPDIR. The other
  // user's lock in the shared folder therefore does not count.
  auto mutex = NamedProcessMutex::Create(L"QRB_Downloader_180", &alreadyExists);
  ASSERT_TRUE(mutex);
  EXPECT_TRUE(mutex->owned());
  EXPECT_FALSE(alreadyExists);
}

TEST_F(NamedProcessMutexTest, NoLockFileAnywhereGivesNull) {
  ScopedEnv tmpdir("TMPDIR", dir_.File("missing"));
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.File("missing"));
  bool alreadyExists = true;
  // /tmp is the last resort; a name no file system accepts defeats it.
  EXPECT_EQ(NamedProcessMutex::Create(std::wstring(300, L'x'), &alreadyExists), nullptr);
  // On failure alreadyExists is set to false.
  EXPECT_FALSE(alreadyExists);
}

}  // namespace
