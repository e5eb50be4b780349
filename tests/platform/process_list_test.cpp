/*
 * Tests process listing, image paths and killing. Some tests use the real /proc, others a made-up
 * tree installed with SetProcRootForTesting. ListProcesses yields one entry for each numeric
 * folder with a readable comm file, and returns nullopt when the root cannot be read.
 * ProcessImagePath reads the exe link, and KillProcess returns 0 or an errno value.
 */
#include "platform/process_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "fixtures/child_process.h"
#include "fixtures/temp_dir.h"
#include "platform/paths.h"
#include "platform/utf8.h"

namespace {

using namespace std::chrono_literals;

// Lists from a made-up /proc for one scope.
class ScopedProcRoot {
 public:
  // An empty root restores the real /proc when the scope ends. Copying is deleted so that only one
  // object resets the root.
  explicit ScopedProcRoot(const std::wstring& dir) { platform::SetProcRootForTesting(dir); }
  ~ScopedProcRoot() { platform::SetProcRootForTesting(L""); }
  ScopedProcRoot(const ScopedProcRoot&) = delete;
  ScopedProcRoot& operator=(const ScopedProcRoot&) = delete;
};

TEST(ProcessList, HoldsThisProcessWithItsKernelNameAndImage) {
  const auto processes = platform::ListProcesses();
  ASSERT_TRUE(processes);
  const std::wstring exe = platform::GetExecutablePath();
  const std::wstring expectedName =
      std::filesystem::path(exe).filename().wstring().substr(0, platform::kProcessNameMaxBytes);
  bool found = false;
  for (const platform::ProcessEntry& process : *processes) {
    if (process.pid == getpid()) {
      found = true;
      EXPECT_EQ(process.name, expectedName);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(platform::ProcessImagePath(getpid()), exe);
}

TEST(ProcessList, KillEndsTheProcessAndAGoneOneHasNoImage) {
  test::TempDir dir;
  const std::filesystem::path sleeper = dir.path() / "sleeper";
  // A copy of sleep under its own name makes the search match only this child.
  std::filesystem::copy_file("/bin/sleep", sleeper);
  test::ChildProcess child({sleeper.string(), "30"});
  ASSERT_TRUE(child.started());
  int pid = 0;
  // The child may not have reached exec yet: its name changes then.
  for (int attempt = 0; attempt < 500 && pid == 0; ++attempt) {
    const std::vector<platform::ProcessEntry> processes = platform::ListProcesses().value();
    for (const platform::ProcessEntry& process : processes) {
      if (process.name == L"sleeper" && platform::ProcessImagePath(process.pid) == sleeper.wstring()) {
        pid = process.pid;
      }
    }
    if (pid == 0) std::this_thread::sleep_for(10ms);
  }
  ASSERT_NE(pid, 0);
  EXPECT_EQ(platform::KillProcess(pid), 0);
  // -1 means the child ended by a signal.
  EXPECT_EQ(child.WaitForExit(10s), -1);  // by a signal
  // Once the child is reaped, its image is empty and a second kill returns ESRCH.
  EXPECT_TRUE(platform::ProcessImagePath(pid).empty());
  EXPECT_EQ(platform::KillProcess(pid), ESRCH);
}

TEST(ProcessList, IdsThatNameGroupsAreRefused) {
  // kill(2) with 0 or a negative id targets process groups or every process, so these ids are
  // refused with ESRCH.
  for (const int pid : {0, -1, -1234}) EXPECT_EQ(platform::KillProcess(pid), ESRCH) << pid;
}

TEST(ProcessList, AMadeUpRootIsReadLikeProc) {
  test::TempDir dir;
  // Only 12 and 345 count. 77 has no comm file, and "self" and "sys" are not numbers, so the list
  // has two entries.
  dir.Write("12/comm", "setup.tmp\n");
  // The 15 characters are kept and the trailing newline is stripped.
  dir.Write("345/comm", "a name of 15 ch\n");
  dir.Write("77/status", "no comm: ended while listed\n");
  dir.Write("self/comm", "not a process\n");
  dir.Write("sys/x", "");
  std::filesystem::create_symlink("/bin/sleep", dir.path() / "12" / "exe");
  const ScopedProcRoot root(dir.wpath());
  const auto processes = platform::ListProcesses();
  ASSERT_TRUE(processes);
  ASSERT_EQ(processes->size(), 2u);
  for (const platform::ProcessEntry& process : *processes) {
    EXPECT_EQ(process.name, process.pid == 12 ? L"setup.tmp" : L"a name of 15 ch");
  }
  EXPECT_EQ(platform::ProcessImagePath(12), L"/bin/sleep");
  // With no exe link, the image path is empty.
  EXPECT_TRUE(platform::ProcessImagePath(345).empty());
}

// The kernel adds " (deleted)" to the link of an executable deleted or
// replaced since the process started it; the image is the path it ran from.
TEST(ProcessList, AnImageDeletedSinceLosesTheKernelsMark) {
  test::TempDir dir;
  const std::string marked = dir.Write("tool (deleted)", "").string();
  struct Case {
    const char* what;
    std::string link;
    std::wstring image;
  };
  // One trailing " (deleted)" is removed from the link. It is kept when a file by the full name
  // exists, when the mark sits inside the path, or when there is no blank before it.
  const Case cases[] = {
      {"deleted", "/opt/Brisko/brisko (deleted)", L"/opt/Brisko/brisko"},
      {"deleted, its name bore the mark", "/opt/x (deleted) (deleted)", L"/opt/x (deleted)"},
      {"a file that bears the mark", marked, platform::FromUtf8(marked)},
      {"the mark on a folder", "/opt/a (deleted)/b", L"/opt/a (deleted)/b"},
      {"no blank before it", "/opt/brisko(deleted)", L"/opt/brisko(deleted)"},
  };
  // Both loops count up from 10, so the cases get pids 11 to 15 in the same order.
  int pid = 10;
  for (const Case& c : cases) {
    const std::string entry = "proc/" + std::to_string(++pid);
    dir.Write(entry + "/comm", "brisko\n");
    std::filesystem::create_symlink(c.link, dir.path() / entry / "exe");
  }
  // The root is the proc subfolder, so the real file named with the mark lies outside it.
  const ScopedProcRoot root(dir.wpath() + L"/proc");
  pid = 10;
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ProcessImagePath(++pid), c.image) << c.what;
  }
}

TEST(ProcessList, AnUnreadableRootGivesNoList) {
  test::TempDir dir;
  const ScopedProcRoot root(dir.wpath() + L"/missing");
  EXPECT_FALSE(platform::ListProcesses());
}

}  // namespace
