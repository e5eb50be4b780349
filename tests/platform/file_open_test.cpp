// Opening files to write them without going through a link, and replacing
// a file's contents by renaming a new file over it.
#include "platform/file_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "fixtures/stranger.h"
#include "fixtures/temp_dir.h"
#include "platform/file_replacement.h"
#include "platform/utf8.h"

namespace {

namespace fs = std::filesystem;
using platform::WriteOpening;
using test::ReadFile;
using test::TempDir;

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Writes "new" at offset 0 through what OpenForWriting gives (an appending
// descriptor puts it at the end all the same); its errno, 0 on success.
int WriteThrough(const fs::path& path, WriteOpening how) {
  const int fd = platform::OpenForWriting(path.c_str(), how);
  if (fd < 0) return errno;
  const bool written = ::pwrite(fd, "new", 3, 0) == 3;
  ::close(fd);
  return written ? 0 : EIO;
}

// What is at the name decides; a link is never followed, whatever it
// points at, and a FIFO is never waited on.
TEST(OpenForWriting, NeverThroughALinkNorIntoWhatIsNoFile) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> put;
    int createNew, appendExisting, appendOrCreate, updateOrCreate;  // errno, 0: written
    const char* appended;  // the file's text after writing; nullptr: no file
    const char* updated;   // the same when opened for update
  } cases[] = {
      {"nothing", [](const TempDir&) {}, 0, ENOENT, 0, 0, "new", "new"},
      {"a file of ours", [](const TempDir& d) { d.Write("f", "old "); }, EEXIST, 0, 0, 0,
       "old new", "new "},
      {"a link to a file",
       [](const TempDir& d) { fs::create_symlink(d.path() / "target", d.path() / "f"); }, EEXIST,
       ELOOP, ELOOP, ELOOP, nullptr, nullptr},
      {"a dangling link",
       [](const TempDir& d) { fs::create_symlink(d.path() / "missing", d.path() / "f"); }, EEXIST,
       ELOOP, ELOOP, ELOOP, nullptr, nullptr},
      {"a FIFO", [](const TempDir& d) { ::mkfifo(d.File("f").c_str(), 0600); }, EEXIST, ENXIO,
       ENXIO, ENXIO, nullptr, nullptr},
      {"a folder", [](const TempDir& d) { fs::create_directory(d.path() / "f"); }, EEXIST, EISDIR,
       EISDIR, EISDIR, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const std::pair<WriteOpening, int> expectations[] = {
        {WriteOpening::kCreateNew, c.createNew},
        {WriteOpening::kAppendExisting, c.appendExisting},
        {WriteOpening::kAppendOrCreate, c.appendOrCreate},
        {WriteOpening::kUpdateOrCreate, c.updateOrCreate}};
    for (const auto& [how, error] : expectations) {
      TempDir dir;
      dir.Write("target", "victim");
      c.put(dir);
      const fs::path file = dir.path() / "f";
      const bool existed = fs::exists(fs::symlink_status(file));
      EXPECT_EQ(WriteThrough(file, how), error) << c.name << " " << static_cast<int>(how);
      EXPECT_EQ(ReadFile(dir.path() / "target"), "victim") << c.name;
      EXPECT_FALSE(fs::exists(dir.path() / "missing")) << c.name;
      if (error == 0 && c.appended) {
        const char* after = how == WriteOpening::kUpdateOrCreate ? c.updated : c.appended;
        EXPECT_EQ(ReadFile(file), existed ? after : "new") << c.name;
        if (!existed) {
          EXPECT_EQ(ModeOf(file), 0600u) << c.name;
        }
      }
    }
  }
}

// A file someone else put there for us to fill is refused, and so is a
// new name he took first.
TEST(OpenForWriting, NotIntoAFileAStrangerMade) {
  std::string why;
  const std::optional<test::UserIds> stranger = test::Stranger(why);
  if (!stranger) GTEST_SKIP() << why;
  test::SharedFolder shared;
  const fs::path file = shared.path() / "ours.log";
  ASSERT_TRUE(test::RunShellAs(*stranger, "umask 0 && : > '" + file.string() + "'"));
  EXPECT_EQ(WriteThrough(file, WriteOpening::kAppendOrCreate), EPERM);
  EXPECT_EQ(WriteThrough(file, WriteOpening::kAppendExisting), EPERM);
  EXPECT_EQ(WriteThrough(file, WriteOpening::kUpdateOrCreate), EPERM);
  EXPECT_EQ(WriteThrough(file, WriteOpening::kCreateNew), EEXIST);
  EXPECT_EQ(platform::OpenForReading(file.c_str()), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(fs::file_size(file), 0u);
}

// Reading back a file of ours: a link is not followed, a FIFO not waited
// on, and what is no regular file is refused.
TEST(OpenForReading, OnlyAFileOfOursAtTheName) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> put;
    int error;  // 0: read "ours"
  } cases[] = {
      {"nothing", [](const TempDir&) {}, ENOENT},
      {"a file of ours", [](const TempDir& d) { d.Write("f", "ours"); }, 0},
      {"a link to a file",
       [](const TempDir& d) { fs::create_symlink(d.path() / "target", d.path() / "f"); }, ELOOP},
      {"a dangling link",
       [](const TempDir& d) { fs::create_symlink(d.path() / "missing", d.path() / "f"); }, ELOOP},
      {"a FIFO", [](const TempDir& d) { ::mkfifo(d.File("f").c_str(), 0600); }, EINVAL},
      {"a folder", [](const TempDir& d) { fs::create_directory(d.path() / "f"); }, EISDIR},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("target", "victim");
    c.put(dir);
    const int fd = platform::OpenForReading(dir.File("f").c_str());
    EXPECT_EQ(fd < 0 ? errno : 0, c.error) << c.name;
    if (fd < 0) continue;
    char text[8] = {};
    EXPECT_EQ(::read(fd, text, sizeof text), 4) << c.name;
    EXPECT_STREQ(text, "ours") << c.name;
    ::close(fd);
  }
}

// The new file is renamed over the old one: a link there is replaced, the
// file it pointed at is left as it was; until then nothing changes.
TEST(FileReplacement, ReplacesWhatHasTheNameWithoutFollowingIt) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> put;
  } cases[] = {
      {"nothing", [](const TempDir&) {}},
      {"an older file", [](const TempDir& d) { d.Write("galog.json", "older and longer"); }},
      {"a link to a file",
       [](const TempDir& d) { fs::create_symlink(d.path() / "target", d.path() / "galog.json"); }},
      {"a dangling link",
       [](const TempDir& d) { fs::create_symlink(d.path() / "missing", d.path() / "galog.json"); }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("target", "victim");
    c.put(dir);
    const fs::path file = dir.path() / "galog.json";
    {
      platform::FileReplacement replacement(platform::FromUtf8(file.string()));
      ASSERT_EQ(replacement.error(), 0) << c.name;
      ASSERT_TRUE(replacement.Write("{}\n")) << c.name;
      EXPECT_EQ(replacement.Commit(), 0) << c.name;
    }
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular) << c.name;
    EXPECT_EQ(ReadFile(file), "{}\n") << c.name;
    EXPECT_EQ(ModeOf(file), 0600u) << c.name;
    EXPECT_EQ(ReadFile(dir.path() / "target"), "victim") << c.name;
    EXPECT_FALSE(fs::exists(dir.path() / "missing")) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << c.name << ": nothing else left behind";
  }
}

TEST(FileReplacement, UncommittedOrFailedLeavesTheOldFileAndNothingElse) {
  TempDir dir;
  dir.Write("kept", "old");
  {
    platform::FileReplacement replacement(dir.WFile("kept"));
    ASSERT_TRUE(replacement.Write("new"));
  }
  EXPECT_EQ(ReadFile(dir.path() / "kept"), "old");
  fs::create_directory(dir.path() / "folder");
  {
    platform::FileReplacement replacement(dir.WFile("folder"));
    EXPECT_EQ(replacement.Commit(), EISDIR);
    EXPECT_FALSE(replacement.Write("more"));
  }
  platform::FileReplacement missing(dir.WFile("missing/file"));
  EXPECT_EQ(missing.error(), ENOENT);
  EXPECT_EQ(missing.fd(), -1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
