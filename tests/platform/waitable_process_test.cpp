/*
 * Tests WaitableProcess using shell scripts started through StartShell. StopWaiting must end a
 * pending Wait immediately and for good, without touching the program. Terminate must end the
 * program's whole process group and reap the leader. Destroying the object must leave the program
 * running and still have it reaped when it exits.
 */
#include "platform/waitable_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <string>

#include "fixtures/process_state.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wait_until.h"
#include "platform/utf8.h"

namespace {

using namespace std::chrono_literals;

// `script` run by the shell as a waitable process.
std::unique_ptr<platform::WaitableProcess> StartShell(const std::string& script) {
  // Receives the reason for failure, which is printed when Start returns null.
  int error = 0;
  auto process =
      platform::WaitableProcess::Start({L"/bin/sh", L"-c", platform::FromUtf8(script)}, error);
  EXPECT_TRUE(process) << error;
  return process;
}

TEST(WaitableProcess, StopWaitingEndsAWaitAtOnceAndLeavesTheProgramRunning) {
  auto process = StartShell("sleep 60");
  ASSERT_TRUE(process);
  // Wait runs on another thread. StopWaiting may be called before that wait has even begun, and
  // the wait must still return false well within 10 s.
  auto waiting = std::async(std::launch::async, [&] { return process->Wait(60000); });
  process->StopWaiting();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  // StopWaiting is sticky: a wait that starts after it must also return false without waiting.
  EXPECT_FALSE(process->Wait(60000)) << "a later wait waited";
  // The program is still alive after all this; Terminate then ends it so that nothing outlives the
  // test.
  EXPECT_TRUE(test::ProcessRuns(process->pid()));
  process->Terminate(5000);
}

// The program leads a group of its own: ending it ends what it started.
TEST(WaitableProcess, TerminateEndsTheGroupAndReapsTheProgram) {
  struct Case {
    const char* what;
    const char* trap;
  };
  // In the second case the shell ignores SIGTERM, yet Terminate(300) must still have ended and
  // reaped it by the time it returns.
  const Case cases[] = {
      {"ends on SIGTERM", ""},
      {"ignores SIGTERM", "trap '' TERM; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const auto childFile = dir.path() / "child";
    auto process =
        StartShell(std::string(c.trap) + "sleep 60 & echo $! > '" + childFile.string() + "'; wait");
    ASSERT_TRUE(process);
    const int pid = process->pid();
    // A process group id equal to the pid means the program leads its own group.
    EXPECT_EQ(::getpgid(pid), pid);
    ASSERT_TRUE(test::WaitUntil([&] { return test::PidsInFile(childFile).size() == 1; }));
    const int child = test::PidsInFile(childFile)[0];
    ASSERT_TRUE(test::ProcessRuns(child));

    process->Terminate(300);
    // Reaped: no longer our child.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_FALSE(test::ProcessRuns(pid));
    // Killed with the group; being scheduled out may take a moment.
    EXPECT_TRUE(test::WaitUntil([&] { return !test::ProcessRuns(child); }, 10s));
    // Once the program is reaped, Wait(0) reports it ended without waiting.
    EXPECT_TRUE(process->Wait(0));
  }
}

TEST(WaitableProcess, ADestroyedOneRunsOnAndIsReapedWhenItEnds) {
  test::TempDir dir;
  const auto release = dir.path() / "release";
  // The script polls every 0.05 s until the release file exists, so the test decides when it ends.
  auto process = StartShell("while [ ! -e '" + release.string() + "' ]; do sleep 0.05; done");
  ASSERT_TRUE(process);
  const int pid = process->pid();
  // Destroying the object must neither kill the program nor block until it ends.
  process.reset();
  EXPECT_TRUE(test::ProcessRuns(pid));
  test::WriteFile(release, "");
  // Neither running nor a zombie: gone.
  EXPECT_TRUE(test::WaitUntil(
      [&] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }, 20s));
}

}  // namespace
