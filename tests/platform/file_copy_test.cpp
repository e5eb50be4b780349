/*
 * Tests platform::CopyRegularFile, which returns 0 or an errno value. Whatever is at the
 * destination name, a symlink included, is replaced and never written through. An empty file
 * copies as empty. Sources that are no regular file are refused with a specific errno. A failed
 * write leaves no file behind. Each case builds a fresh TempDir, so nothing one case leaves can
 * affect the next.
 */
#include "platform/file_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#include "fixtures/obey_file_permissions.h"
#include "fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

// Lists one level only. Comparing these names with an exact set shows that no stray file, a
// temporary one or one made through a link, appeared beside the copy.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Whatever is at the destination is replaced; a link there is replaced
// itself, never written through.
TEST(FileCopy, CopiesOverWhateverIsAtTheDestination) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> prepare;
  } cases[] = {
      {"nothing", [](const TempDir&) {}},
      {"an older copy", [](const TempDir& dir) { dir.Write("copy.log", "older and longer text"); }},
      {"a link to another file",
       [](const TempDir& dir) {
         // If the copy followed this link, outside.txt would change, which the check on
         // outside.txt after the copy catches.
         fs::create_symlink(dir.path() / "outside.txt", dir.path() / "copy.log");
       }},
      {"a dangling link",
       [](const TempDir& dir) {
         // Following this link would create "nowhere" in the folder, and the exact name set
         // checked after the copy would then contain it.
         fs::create_symlink(dir.path() / "nowhere", dir.path() / "copy.log");
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("app.log", "line 1\nline 2\n");
    dir.Write("outside.txt", "not to be touched");
    c.prepare(dir);
    EXPECT_EQ(platform::CopyRegularFile(dir.WFile("app.log"), dir.WFile("copy.log")), 0) << c.name;
    // symlink_status does not follow, so a link still standing at copy.log shows as a symlink, not
    // as its target.
    EXPECT_EQ(fs::symlink_status(dir.path() / "copy.log").type(), fs::file_type::regular) << c.name;
    EXPECT_EQ(ReadFile(dir.path() / "copy.log"), "line 1\nline 2\n") << c.name;
    EXPECT_EQ(ReadFile(dir.path() / "outside.txt"), "not to be touched") << c.name;
    EXPECT_EQ(ReadFile(dir.path() / "app.log"), "line 1\nline 2\n") << c.name;
    const std::set<std::string> expected = {"app.log", "copy.log", "outside.txt"};
    EXPECT_EQ(Names(dir.path()), expected) << c.name;
  }
}

TEST(FileCopy, CopiesAnEmptyFile) {
  TempDir dir;
  dir.Write("empty.log", "");
  EXPECT_EQ(platform::CopyRegularFile(dir.WFile("empty.log"), dir.WFile("copy.log")), 0);
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "copy.log"));
  EXPECT_EQ(fs::file_size(dir.path() / "copy.log"), 0u);
}

// Sources that are no regular file are refused without opening what they
// point at, and nothing appears at the destination.
TEST(FileCopy, RefusesSourcesThatAreNoRegularFile) {
  TempDir dir;
  dir.Write("secret.txt", "someone else's");
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.path() / "secret.txt", dir.path() / "link.log");
  // Opening a FIFO for reading would block until a writer came, so this case checks that the copy
  // does not open what is not a regular file.
  ASSERT_EQ(::mkfifo(dir.File("fifo.log").c_str(), 0600), 0);
  const struct {
    const char* source;
    int error;
  } cases[] = {
      {"missing.log", ENOENT}, {"folder", EINVAL}, {"link.log", ELOOP}, {"fifo.log", EINVAL}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CopyRegularFile(dir.WFile(c.source), dir.WFile("copy.log")), c.error)
        << c.source;
    // symlink_status is used so that even a dangling link left at the destination would count as
    // something appearing there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "copy.log"))) << c.source;
  }
}

TEST(FileCopy, AFailedWriteLeavesNothingBehind) {
  TempDir dir;
  dir.Write("app.log", "text");
  // A folder at the destination makes the copy fail with EISDIR, and the folder must stay empty
  // afterwards.
  fs::create_directory(dir.path() / "copy.log");
  EXPECT_EQ(platform::CopyRegularFile(dir.WFile("app.log"), dir.WFile("copy.log")), EISDIR);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"app.log", "copy.log"}));
  EXPECT_TRUE(fs::is_empty(dir.path() / "copy.log"));

  fs::create_directory(dir.path() / "closed");
  // The mode is 0500: the owner can list and enter the folder but not create files in it.
  fs::permissions(dir.path() / "closed", fs::perms::owner_read | fs::perms::owner_exec);
  {
    test::ObeyFilePermissions obey;
    EXPECT_EQ(platform::CopyRegularFile(dir.WFile("app.log"), dir.WFile("closed/copy.log")),
              EACCES);
  }
  // No temporary or partial file may remain in the folder after EACCES.
  EXPECT_TRUE(fs::is_empty(dir.path() / "closed"));
}

}  // namespace
