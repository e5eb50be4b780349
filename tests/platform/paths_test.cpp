/*
 * Tests the path helpers: the executable path, a per-user private temporary folder, the desktop
 * folder, the program folder and directory creation. The temporary-folder tests set TMPDIR and
 * build the expected folder with test::PrivateTempDirIn for this euid. When a name fails the
 * checks, the next numbered name is tried, and after all numbered names a random one.
 * FindPrivateTempDir returns the chosen path together with the reason a name was passed over, and
 * GetTempDir returns the same path.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>

#include "fixtures/private_temp_dir.h"
#include "fixtures/scoped_env.h"
#include "fixtures/stranger.h"
#include "fixtures/temp_dir.h"
#include "platform/private_temp_dir.h"
#include "platform/utf8.h"

namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

TEST(Paths, ExecutableIsThisTestProgram) {
  const std::wstring path = platform::GetExecutablePath();
  // The test binary is named platform_tests.
  EXPECT_TRUE(path.ends_with(L"/platform_tests"));
  EXPECT_TRUE(platform::PathExists(path));
  // GetExecutableDir ends in a slash; the concatenation relies on that.
  EXPECT_EQ(platform::GetExecutableDir() + L"platform_tests", path);
}

// The expected private folder plus an optional suffix, such as ".1/" for the first alternative
// name.
std::string Own(const TempDir& tmpdir, const std::string& suffix = "") {
  return test::PrivateTempDirIn(tmpdir.path(), ::geteuid()).string() + suffix;
}

// lstat's answer for `path`: a folder of this user's with mode 0700.
bool IsPrivateFolder(const std::string& path) {
  // lstat is used rather than stat, so a link to a private folder fails the check.
  struct stat info {};
  // The mask includes the setuid, setgid and sticky bits, so only an exact 0700 passes.
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

TEST(Paths, TempDirIsAFolderOfTheUsersOwnInTmpdirEndingInSlash) {
  TempDir dir;
  // With or without a trailing slash in TMPDIR, the result is the same and has a single slash.
  for (const std::string& tmpdir : {dir.str(), dir.str() + "/"}) {
    ScopedEnv env("TMPDIR", tmpdir);
    EXPECT_EQ(platform::GetTempDir(), platform::FromUtf8(Own(dir, "/"))) << tmpdir;
    EXPECT_TRUE(IsPrivateFolder(Own(dir))) << tmpdir;
    // An empty passedOver means the first name was accepted.
    EXPECT_TRUE(platform::FindPrivateTempDir().passedOver.empty()) << tmpdir;
  }
  // Made with 0700 whatever the umask lets through.
  const mode_t umask = ::umask(0);
  TempDir open;
  ScopedEnv env("TMPDIR", open.str());
  EXPECT_EQ(platform::GetTempDir(), platform::FromUtf8(Own(open, "/")));
  ::umask(umask);
  EXPECT_TRUE(IsPrivateFolder(Own(open)));

  // The /tmp fallback that is used when TMPDIR is unset, empty or names a missing folder.
  const std::wstring inTmp = L"/tmp/installer-stub-" + std::to_wstring(::geteuid()) + L"/";
  for (const std::optional<std::string>& bad : {std::optional<std::string>(),
                                                std::optional<std::string>(""),
                                                std::optional<std::string>(dir.File("missing"))}) {
    ScopedEnv unset("TMPDIR", bad);
    EXPECT_EQ(platform::GetTempDir(), inTmp);
  }
}

// Whatever already has the name and is no folder only we can enter is
// passed over for the next name, the same on every call, so that a later
// run finds its download again; the reason is told.
TEST(Paths, TempDirPassesOverANameThatFailsTheCheck) {
  // Each case occupies the expected name with something unfit, and gives the reason text the
  // search should report.
  const struct {
    const char* name;
    std::function<void(const TempDir&)> take;
    const char* reason;
  } cases[] = {
      {"a link to a folder of ours",
       [](const TempDir& dir) {
         fs::create_directory(dir.path() / "elsewhere");
         fs::permissions(dir.path() / "elsewhere", fs::perms::owner_all);
         // The link is refused even though its target is a private folder of ours.
         fs::create_directory_symlink(dir.path() / "elsewhere", Own(dir));
       },
       "is a link"},
      {"a dangling link",
       [](const TempDir& dir) { fs::create_symlink(dir.path() / "nowhere", Own(dir)); },
       "is a link"},
      {"a file", [](const TempDir& dir) { WriteFile(Own(dir), "x"); }, "is no folder"},
      {"a folder others may enter",
       [](const TempDir& dir) {
         fs::create_directory(Own(dir));
         // Others get execute permission, which gives mode 0701.
         fs::permissions(Own(dir), fs::perms::owner_all | fs::perms::others_exec);
       },
       "has mode 0701"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    c.take(dir);
    ScopedEnv env("TMPDIR", dir.str());
    // Two calls land on the same ".1" name. On the second call the ".1" folder already exists and
    // is accepted, so a later run finds the same folder.
    for (int call = 0; call < 2; ++call) {
      const platform::PrivateTempDir found = platform::FindPrivateTempDir();
      EXPECT_EQ(found.path, Own(dir, ".1/")) << c.name;
      // The reason is formatted as the passed-over path, a blank, then the reason.
      EXPECT_EQ(found.passedOver, Own(dir) + " " + c.reason) << c.name;
      EXPECT_EQ(platform::GetTempDir(), platform::FromUtf8(Own(dir, ".1/"))) << c.name;
    }
    EXPECT_TRUE(IsPrivateFolder(Own(dir, ".1"))) << c.name;
    // The next one taken too: the one after.
    fs::remove(Own(dir, ".1"));
    WriteFile(Own(dir, ".1"), "x");
    EXPECT_EQ(platform::GetTempDir(), platform::FromUtf8(Own(dir, ".2/"))) << c.name;
  }
}

// Every numbered name taken: a fresh folder that this process keeps using.
TEST(Paths, TempDirFallsBackToAFreshFolderWhenEveryNameIsTaken) {
  TempDir dir;
  // The base name and ".1" to ".15" are all files, which uses up every numbered name.
  WriteFile(Own(dir), "x");
  for (int number = 1; number < 16; ++number) {
    WriteFile(Own(dir, "." + std::to_string(number)), "x");
  }
  ScopedEnv env("TMPDIR", dir.str());
  const std::wstring first = platform::GetTempDir();
  const std::string path = platform::ToUtf8(first);
  // The fallback is the base name, a dot and six letters or digits, then a slash.
  EXPECT_TRUE(std::regex_match(path, std::regex(Own(dir) + R"(\.[A-Za-z0-9]{6}/)"))) << path;
  EXPECT_TRUE(IsPrivateFolder(path.substr(0, path.size() - 1)));
  // The second call returns the same random folder, so it is kept for the process.
  EXPECT_EQ(platform::GetTempDir(), first);
  // Only the base name's reason is reported, not one reason for each numbered name.
  EXPECT_EQ(platform::FindPrivateTempDir().passedOver, Own(dir) + " is no folder");
}

// As the review found it: another user of the machine took the name first,
// with a folder we could even write in.
TEST(Paths, TempDirIsNeverAFolderAStrangerMade) {
  std::string why;
  const std::optional<test::UserIds> stranger = test::Stranger(why);
  if (!stranger) GTEST_SKIP() << why;
  test::SharedFolder shared;
  const std::string taken = test::PrivateTempDirIn(shared.path(), ::geteuid()).string();
  // The other user creates our expected folder with mode 777.
  ASSERT_TRUE(
      test::RunShellAs(*stranger, "mkdir -m 777 '" + taken + "' && chmod 777 '" + taken + "'"));
  ScopedEnv env("TMPDIR", shared.path().string());
  const platform::PrivateTempDir found = platform::FindPrivateTempDir();
  EXPECT_EQ(found.path, taken + ".1/");
  // The reason names the owner's uid.
  EXPECT_EQ(found.passedOver, taken + " belongs to user " + std::to_string(stranger->uid));
  EXPECT_TRUE(IsPrivateFolder(taken + ".1"));
  // Nothing was written into the other user's folder.
  EXPECT_TRUE(fs::is_empty(taken));
}

TEST(Paths, DesktopFromUserDirsWithHomeExpansion) {
  TempDir dir;
  ScopedEnv home("HOME", dir.str());
  ScopedEnv config("XDG_CONFIG_HOME", dir.File("config"));
  // With no user-dirs.dirs file, the result is $HOME/Desktop.
  EXPECT_EQ(platform::GetDesktopDir(), dir.wpath() + L"/Desktop");  // no file

  ASSERT_TRUE(platform::CreateDirectories(dir.WFile("config")));
  struct Case {
    std::string line;
    std::wstring desktop;
  };
  // $HOME is expanded, a trailing slash is dropped, and a UTF-8 name becomes wide characters. An
  // absolute path is kept. Relative, unterminated and commented lines fall back to $HOME/Desktop.
  const Case cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", dir.wpath() + L"/Schreibtisch"},
      {"XDG_DESKTOP_DIR=\"$HOME/\xE6\xA1\x8C\xE9\x9D\xA2/\"", dir.wpath() + L"/\u684C\u9762"},
      {"XDG_DESKTOP_DIR=\"/srv/desk\"", L"/srv/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME\"", dir.wpath()},
      {"XDG_DESKTOP_DIR=\"relative/dir\"", dir.wpath() + L"/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/unterminated", dir.wpath() + L"/Desktop"},
      {"# XDG_DESKTOP_DIR=\"/commented\"", dir.wpath() + L"/Desktop"},
  };
  for (const Case& c : cases) {
    // Another entry comes first, to show that only the XDG_DESKTOP_DIR line is used.
    WriteFile(dir.File("config/user-dirs.dirs"),
              "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\n" + c.line + "\n");
    EXPECT_EQ(platform::GetDesktopDir(), c.desktop) << c.line;
  }
}

TEST(Paths, ProgramFilesDependsOnWritableOpt) {
  // /opt when this user can write to it, otherwise ~/.local/opt.
  const std::wstring expected = ::access("/opt", W_OK) == 0
      ? L"/opt" : platform::GetHomeDir() + L"/.local/opt";
  EXPECT_EQ(platform::GetProgramFilesDir(), expected);
}

TEST(Paths, CreateDirectoriesAndQueries) {
  TempDir dir;
  // A three-level path with a non-ASCII component; creating it a second time still succeeds.
  const std::wstring deep = dir.wpath() + L"/a/\u00fc/c";
  EXPECT_FALSE(platform::PathExists(deep));
  EXPECT_TRUE(platform::CreateDirectories(deep));
  EXPECT_TRUE(platform::CreateDirectories(deep));  // already there
  EXPECT_TRUE(platform::IsDirectory(deep));

  WriteFile(dir.File("file"), "x");
  EXPECT_TRUE(platform::PathExists(dir.WFile("file")));
  EXPECT_FALSE(platform::IsDirectory(dir.WFile("file")));
  // Creation fails on an existing file, below a file, and for an empty path.
  EXPECT_FALSE(platform::CreateDirectories(dir.WFile("file")));
  EXPECT_FALSE(platform::CreateDirectories(dir.WFile("file/below")));
  EXPECT_FALSE(platform::CreateDirectories(L""));
}

}  // namespace
