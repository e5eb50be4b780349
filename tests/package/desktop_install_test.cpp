// The installed product in the desktop's application menu, and its
// uninstaller: it removes what the installation wrote and nothing else.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "desktop_integration.h"
#include "fixtures/scoped_env.h"
#include "hash/md5.h"
#include "install_record.h"
#include "package_fixture.h"
#include "platform/utf8.h"

namespace fs = std::filesystem;

namespace {

using test::ListTree;
using test::ReadFile;

// The menu entry the package carries, with a program path relative to the product folder; its size
// without the terminating NUL (sizeof minus 1) counts toward the byte total the install log
// reports.
constexpr char kToolEntry[] =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Tool\n"
    "Exec=bin/tool\n"
    "Icon=tool\n"
    "Categories=Utility;\n";

// desktop-file-validate's verdict: empty when the entry is valid and
// draws no warning.
std::string Validate(const fs::path& entry) {
  // Any output from a successful run counts as a warning, so tests that expect "" fail on warnings
  // as well as on errors; a failing run is prefixed with its exit code so the mismatch shows why.
  const test::CommandResult result = test::RunCommand({"desktop-file-validate", entry.string()});
  return result.exitCode == 0 ? result.out + result.err
                              : "exit " + std::to_string(result.exitCode) + ": " + result.out +
                                    result.err;
}

// Yields the names in after that are not in before; names that disappeared are ignored, and
// set_difference relies on both sets being sorted, which std::set guarantees.
std::set<std::string> Added(const std::set<std::string>& before,
                            const std::set<std::string>& after) {
  std::set<std::string> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::inserter(added, added.end()));
  return added;
}

// The cases set out the rewriting rules. A relative program after Exec= is joined to the folder
// and put in quotes, with field codes such as %U kept after the quote. Inside the quotes, $, " and
// ` get an escape and a backslash becomes four. A % in the folder doubles, so "/opt/100%" with
// "Exec=bin/brisko %f" gives Exec="/opt/100%%/bin/brisko" %f. An absolute program is left alone,
// TryExec gets the joined path without quotes, and other keys such as Name are untouched.
TEST(DesktopEntry, ProgramsBecomeInstalledPathsTheValidatorAccepts) {
  struct Case {
    const char* dir;
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"/opt/Brisko", "Exec=bin/brisko", "Exec=\"/opt/Brisko/bin/brisko\""},
      {"/home/u/.local/opt/My Product", "Exec=bin/brisko %U",
       "Exec=\"/home/u/.local/opt/My Product/bin/brisko\" %U"},
      {"/opt/Brisko", "Exec=\"bin/my tool\" --new-window",
       "Exec=\"/opt/Brisko/bin/my tool\" --new-window"},
      {"/opt/Cost $5 \"now\"", "Exec=bin/brisko",
       "Exec=\"/opt/Cost \\\\$5 \\\\\"now\\\\\"/bin/brisko\""},
      {"/opt/back\\slash `x`", "Exec=bin/brisko",
       "Exec=\"/opt/back\\\\\\\\slash \\\\`x\\\\`/bin/brisko\""},
      {"/opt/100%", "Exec=bin/brisko %f", "Exec=\"/opt/100%%/bin/brisko\" %f"},
      {"/opt/Brisko", "Exec=/usr/bin/env brisko", "Exec=/usr/bin/env brisko"},
      {"/opt/My Product", "TryExec=bin/brisko", "TryExec=/opt/My Product/bin/brisko"},
      {"/opt/Brisko", "Name=bin/brisko", "Name=bin/brisko"},
  };
  test::TempDir temp;
  // Each case is checked both in the main group and in a Desktop Action group; only the cases
  // whose line is an Exec line are written out and run through the validator.
  for (const Case& c : cases) {
    const std::string text = package::EntryForInstalledProduct(
        "[Desktop Entry]\nType=Application\nName=Brisko\n" + std::string(c.line) + "\n", c.dir);
    EXPECT_EQ(text, "[Desktop Entry]\nType=Application\nName=Brisko\n" + std::string(c.expected) +
                        "\n")
        << c.dir << ": " << c.line;
    // Every group's programs, not only the main one's.
    const std::string action = package::EntryForInstalledProduct(
        "[Desktop Action new]\n" + std::string(c.line) + "\n", c.dir);
    EXPECT_EQ(action, "[Desktop Action new]\n" + std::string(c.expected) + "\n") << c.line;
    if (std::string(c.line).starts_with("Exec=")) {
      const fs::path file = temp.Write("case.desktop", text);
      EXPECT_EQ(Validate(file), "") << c.dir << ": " << c.line;
    }
  }
}

// The cases show the rule: an absolute XDG_DATA_HOME replaces $HOME/.local/share, a relative one
// is ignored, and root always gets /usr/local/share whatever the variable says.
TEST(DesktopEntry, FoldersFollowTheXdgBaseDirectories) {
  struct Case {
    std::optional<std::string> dataHome;
    bool root;
    const char* applications;
    const char* icons;
  };
  const Case cases[] = {
      {std::nullopt, false, "/home/ana/.local/share/applications", "/home/ana/.local/share/icons"},
      {"/data/ana", false, "/data/ana/applications", "/data/ana/icons"},
      {"relative/share", false, "/home/ana/.local/share/applications",
       "/home/ana/.local/share/icons"},
      {"/data/ana", true, "/usr/local/share/applications", "/usr/local/share/icons"},
  };
  for (const Case& c : cases) {
    // Both ScopedEnv objects live inside the loop body, so each case starts from its own HOME and
    // XDG_DATA_HOME; the case without a value expects the $HOME fallback.
    test::ScopedEnv home("HOME", "/home/ana");
    test::ScopedEnv data("XDG_DATA_HOME", c.dataHome);
    const package::DesktopFolders folders = package::DesktopFoldersFor(c.root);
    EXPECT_EQ(folders.applications, c.applications) << c.dataHome.value_or("unset") << c.root;
    EXPECT_EQ(folders.icons, c.icons) << c.dataHome.value_or("unset") << c.root;
  }
}

// A package whose payload is the sample plus a menu entry and an icon, and
// a desktop user to install it.
struct MenuRun {
  test::SamplePayload payload;
  test::DesktopUser user;
  // These paths are built from user, so user must stay declared above them: members are
  // initialised in declaration order.
  fs::path package = user.root() / "setup.exe";
  fs::path dir = user.ProductFolder("Tool");
  fs::path entry = user.share() / "applications" / "tool.desktop";
  fs::path icon = user.share() / "icons" / "hicolor" / "48x48" / "apps" / "tool.png";
  std::string iconBytes = "\x89PNG not really an icon";

  // The entry and icon are added to the sample payload before the package is built, so the
  // installer takes them from the payload like any other file; a failed build only records a
  // failure, and the install that follows will then fail.
  MenuRun() {
    payload.dir.Write("share/applications/tool.desktop", kToolEntry);
    payload.dir.Write("share/icons/hicolor/48x48/apps/tool.png", iconBytes);
    const test::CommandResult made =
        test::MakePackage({"--payload", payload.dir.str(), "--out", package.string()});
    if (made.exitCode != 0) ADD_FAILURE() << made.err;
  }

  test::CommandResult Install() const {
    // The install log goes under the user's root, which is why Tree drops it by name.
    return user.Run(package, test::StubSwitches(dir, user.root() / "install.log"));
  }
  test::CommandResult Uninstall() const {
    // The log path is converted to a wide string because Run takes the command line as one; the
    // quotes keep a path with spaces whole.
    const std::wstring log = platform::FromUtf8((user.root() / "uninstall.log").string());
    return user.Run(dir / "uninstall", L" /UNINSTALL /LOG=\"" + log + L"\"");
  }
  // Without the two logs, comparing trees before and after shows only what the installer and
  // uninstaller wrote or removed.
  std::set<std::string> Tree() const {
    std::set<std::string> tree = ListTree(user.root());
    tree.erase("install.log");
    tree.erase("uninstall.log");
    return tree;
  }
};

TEST(DesktopInstall, EntryAndIconJoinTheMenuAndTheUninstallerTakesEverythingBack) {
  MenuRun run;
  const std::set<std::string> before = run.Tree();
  const test::CommandResult installed = run.Install();
  ASSERT_EQ(installed.exitCode, 0) << installed.err;

  EXPECT_EQ(ReadFile(run.entry), package::EntryForInstalledProduct(kToolEntry, run.dir));
  EXPECT_NE(ReadFile(run.entry).find("Exec=\"" + (run.dir / "bin/tool").string() + "\"\n"),
            std::string::npos);
  EXPECT_EQ(Validate(run.entry), "");
  EXPECT_EQ(ReadFile(run.icon), run.iconBytes);
  struct stat info {};
  ASSERT_EQ(::stat(run.entry.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_TRUE(test::IsExecutable(run.dir / "uninstall"));
  const std::vector<std::string> log = test::LogTexts(run.user.root() / "install.log");
  EXPECT_NE(std::find(log.begin(), log.end(), "Desktop file: " + run.entry.string()), log.end());
  // Five files: the three sample files plus the menu entry and the icon, and the byte count is the
  // sum of those five contents.
  EXPECT_EQ(log.back(), "Installation finished: 5 files, " +
                            std::to_string(run.payload.tool.size() + run.payload.blob.size() +
                                           run.payload.notes.size() + sizeof kToolEntry - 1 +
                                           run.iconBytes.size()) +
                            " bytes in " + run.dir.string());

  const test::CommandResult removed = run.Uninstall();
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  // Equal to the tree before installing, so the product folder, the entry, the icon and any
  // folders created for them are all gone.
  EXPECT_EQ(run.Tree(), before);
  const std::vector<std::string> uninstallLog = test::LogTexts(run.user.root() / "uninstall.log");
  ASSERT_FALSE(uninstallLog.empty());
  // Nothing was changed between the runs, so no file is kept.
  EXPECT_EQ(uninstallLog.back(), "Uninstallation finished: 8 files removed, 0 kept");
}

struct Leftover {
  const char* name;
  // Runs between the installation and the uninstallation.
  std::function<void(MenuRun&)> meanwhile;
  // Compared with Added, so only names that were not there before installing count.
  std::set<std::string> left;  // below the product's home, after uninstalling
  // Runs before the tree is listed, so whatever it writes counts as already there and must survive
  // uninstalling.
  std::function<void(MenuRun&)> before = [](MenuRun&) {};
};

TEST(DesktopInstall, UninstallKeepsWhatTheInstallationDidNotWrite) {
  // A file the user saved or edited stays together with the folders above it, while files left as
  // installed are removed around it.
  const Leftover cases[] = {
      {"installed twice", [](MenuRun& r) { ASSERT_EQ(r.Install().exitCode, 0); }, {}},
      {"a file the user saved in the product folder",
       [](MenuRun& r) { test::WriteFile(r.dir / "data/saved.txt", "mine"); },
       {"home/.local/opt/", "home/.local/opt/Tool/", "home/.local/opt/Tool/data/",
        "home/.local/opt/Tool/data/saved.txt"}},
      {"an installed file the user changed",
       [](MenuRun& r) { test::WriteFile(r.dir / "data/notes.txt", "edited"); },
       {"home/.local/opt/", "home/.local/opt/Tool/", "home/.local/opt/Tool/data/",
        "home/.local/opt/Tool/data/notes.txt"}},
      {"a link put in place of an installed file",
       [](MenuRun& r) {
         fs::remove(r.entry);
         // The uninstaller must neither remove the link (it is expected left over) nor act on the
         // victim's file through it.
         fs::create_symlink(r.user.root() / "victim.txt", r.entry);
       },
       {"home/.local/share/applications/", "home/.local/share/applications/tool.desktop"}},
      {"someone else's entry of the same name, there before",
       [](MenuRun& r) { EXPECT_EQ(ReadFile(r.entry), "[Desktop Entry]\nName=Other\n"); },
       {},
       [](MenuRun& r) {
         // The entry exists before installing; the installer leaves its content alone (meanwhile
         // checks it), and the loop below checks it is still there after uninstalling.
         fs::create_directories(r.entry.parent_path());
         test::WriteFile(r.entry, "[Desktop Entry]\nName=Other\n");
       }},
      {"a record that names a file outside the product's folders",
       [](MenuRun& r) {
         // The line carries the MD5 of the victim's current content, so the hash matches and only
         // the path's place outside the product's folders can make the uninstaller skip it.
         std::ofstream(r.dir / package::kRecordName, std::ios::app)
             << "file " << hash::Md5Hex(ReadFile(r.user.root() / "victim.txt")) << " "
             << (r.user.root() / "victim.txt").string() << "\n";
       },
       {}},
  };
  for (const Leftover& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run;
    // Written before any hook and before the tree is listed, so every case can check that the
    // uninstaller left it alone.
    test::WriteFile(run.user.root() / "victim.txt", "the victim's own file\n");
    c.before(run);
    const std::set<std::string> before = run.Tree();
    const test::CommandResult installed = run.Install();
    ASSERT_EQ(installed.exitCode, 0) << installed.err;
    c.meanwhile(run);
    const test::CommandResult removed = run.Uninstall();
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(Added(before, run.Tree()), c.left);
    EXPECT_EQ(ReadFile(run.user.root() / "victim.txt"), "the victim's own file\n");
    // Added alone would not notice a removal, so each name from before is checked separately.
    for (const std::string& name : before) {
      EXPECT_TRUE(run.Tree().contains(name)) << name << " is gone";
    }
  }
}

// A menu that cannot take the entry fails the installation, saying why;
// what was written stays on the record, so that the run after the fault is
// mended takes it over and its uninstaller still removes everything.
TEST(DesktopInstall, AFailedMenuEntryFailsTheInstallationAndTheNextRunTakesOver) {
  MenuRun run;
  const std::set<std::string> before = run.Tree();
  // A plain file where the applications folder should be makes writing the entry fail after the
  // payload files are written.
  test::WriteFile(run.user.share() / "applications", "a file in the folder's place");
  const test::CommandResult failed = run.Install();
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("applications: a file is in the way"), std::string::npos) << failed.err;
  // The record was kept although the run failed, which is what lets the second run take over.
  EXPECT_TRUE(fs::exists(run.dir / package::kRecordName));

  fs::remove(run.user.share() / "applications");
  const test::CommandResult installed = run.Install();
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  const test::CommandResult removed = run.Uninstall();
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  // What the failed run wrote is removed too, so the record of the second run covers it.
  EXPECT_EQ(run.Tree(), before);
}

TEST(DesktopInstall, UninstallerWithoutItsRecordRemovesNothing) {
  const struct {
    const char* name;
    std::function<void(MenuRun&)> spoil;
    const char* message;
  } cases[] = {
      {"record missing", [](MenuRun& r) { fs::remove(r.dir / package::kRecordName); },
       "cannot read the record"},
      {"record damaged",
       [](MenuRun& r) {
         // A line whose hash field is "12" and whose path is relative; the message quotes the
         // line, and the uninstaller removes nothing, not even the files listed correctly.
         std::ofstream(r.dir / package::kRecordName, std::ios::app) << "file 12 relative/path\n";
       },
       "is damaged: \"file 12 relative/path\""},
      {"record is a link",
       [](MenuRun& r) {
         fs::rename(r.dir / package::kRecordName, r.user.root() / "moved.dat");
         // The record now reaches its content only through a link, which the uninstaller refuses
         // to read: the same message as a missing record.
         fs::create_symlink(r.user.root() / "moved.dat", r.dir / package::kRecordName);
       },
       "cannot read the record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run;
    ASSERT_EQ(run.Install().exitCode, 0);
    c.spoil(run);
    const std::set<std::string> installed = run.Tree();
    const test::CommandResult removed = run.Uninstall();
    EXPECT_EQ(removed.exitCode, 1);
    EXPECT_NE(removed.err.find(c.message), std::string::npos) << removed.err;
    // The tree is unchanged, so a rejected record stops the uninstaller before any removal.
    EXPECT_EQ(run.Tree(), installed);
  }
}

}  // namespace
