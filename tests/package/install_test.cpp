// The installer at the front of a package, run as the stub runs it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "fixtures/stranger.h"
#include "fixtures/zip_bytes.h"
#include "package_fixture.h"
#include "package_layout.h"
#include "platform/utf8.h"

namespace fs = std::filesystem;

namespace {

using test::ListTree;
using test::LogTexts;
using test::ReadFile;
using test::StubSwitches;

// The sample payload's files: bin/tool, data/blob.bin and data/notes.txt.
constexpr std::size_t kSampleFiles = 3;

// One package and the paths of one run, in a sandbox of their own.
struct InstallRun {
  test::SamplePayload payload;
  test::TempDir sandbox;
  // These paths are built from sandbox, which must stay declared above them; the spaces in the
  // folder and log names test quoting on the command line.
  fs::path package = sandbox.path() / "setup.exe";
  fs::path dir = sandbox.path() / "Program Files" / "Brisko";
  fs::path log = sandbox.path() / "install log.txt";
  // Program and arguments put in front of the package by RunPackage; only the file-size case fills
  // it in.
  std::vector<std::string> wrapper;

  InstallRun() {
    const test::CommandResult made =
        test::MakePackage({"--payload", payload.dir.str(), "--out", package.string()});
    if (made.exitCode != 0) ADD_FAILURE() << made.err;
  }

  package::PayloadRange Payload() const {
    // The file is closed whether or not the payload was found; on failure a test failure is
    // recorded and a default range is returned.
    const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
    std::string error;
    const auto range = package::LocatePayload(fd, fs::file_size(package), error);
    ::close(fd);
    if (!range) ADD_FAILURE() << error;
    return range.value_or(package::PayloadRange{});
  }

  // The installer with a payload ZIP made here, whatever its entries.
  void ReplacePayload(const std::map<std::string, std::string>& entries) {
    const std::vector<unsigned char> zip = test::MakeZip(entries);
    // Installer program, then the ZIP, then a trailer giving the ZIP's length, so the package can
    // carry entries the package builder would not make.
    test::WriteFile(package, ReadFile(PACKAGE_INSTALLER) + std::string(zip.begin(), zip.end()) +
                                 package::MakePayloadTrailer(zip.size()));
    // owner_all gives the owner read, write and execute, so the new file can be run as the
    // package.
    fs::permissions(package, fs::perms::owner_all);
  }

  void ChangeBytes(const std::function<void(std::string&)>& change) {
    // The whole package is read into memory, changed by the callback, and written back over the
    // same path.
    std::string bytes = ReadFile(package);
    change(bytes);
    test::WriteFile(package, bytes);
  }
};

// Content, execute bits and the exact list of names are all checked: share/empty/ is an empty
// folder, and uninstall and uninstall.dat are written next to the payload.
void ExpectSampleInstalled(const InstallRun& run) {
  EXPECT_EQ(ReadFile(run.dir / "bin/tool"), run.payload.tool);
  EXPECT_EQ(ReadFile(run.dir / "data/blob.bin"), run.payload.blob);
  EXPECT_EQ(ReadFile(run.dir / "data/notes.txt"), run.payload.notes);
  EXPECT_TRUE(test::IsExecutable(run.dir / "bin/tool"));
  EXPECT_FALSE(test::IsExecutable(run.dir / "data/notes.txt"));
  // Nothing else, in particular no temporary file left behind.
  EXPECT_EQ(ListTree(run.dir),
            (std::set<std::string>{"bin/", "bin/tool", "data/", "data/blob.bin",
                                   "data/notes.txt", "share/", "share/empty/", "uninstall",
                                   "uninstall.dat"}));
}

TEST(InstallTest, InstallsEveryFileAndLogsTheRun) {
  InstallRun run;
  const test::CommandResult result = test::RunPackage(run.package, StubSwitches(run.dir, run.log));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ExpectSampleInstalled(run);

  const std::vector<std::string> log = LogTexts(run.log);
  // The order matters: the switches as given, then the settings taken from them, then the switches
  // ignored, one line per installed file with its size, the uninstaller's command line, and the
  // total.
  const std::vector<std::string> expected = {
      "Setup started: " + run.package.string(),
      "Switch: /VERYSILENT",
      "Switch: /SP-",
      "Switch: /NORESTART",
      "Installation folder: " + run.dir.string(),
      "Language: en",
      "Log file: " + run.log.string(),
      "Ignored switch: /sptrack",
      "Ignored switch: null",
      "Installed: bin/tool (" + std::to_string(run.payload.tool.size()) + " bytes)",
      "Installed: data/blob.bin (" + std::to_string(run.payload.blob.size()) + " bytes)",
      "Installed: data/notes.txt (" + std::to_string(run.payload.notes.size()) + " bytes)",
      "Uninstaller: " + (run.dir / "uninstall").string() + " /UNINSTALL",
      "Installation finished: " + std::to_string(kSampleFiles) + " files, " +
          std::to_string(run.payload.tool.size() + run.payload.blob.size() +
                         run.payload.notes.size()) +
          " bytes in " + run.dir.string()};
  EXPECT_EQ(log, expected);
}

TEST(InstallTest, MatchesSwitchesIgnoringCaseAndWritesNoLogWithoutLog) {
  InstallRun run;
  // Switches in any case are accepted; with no /LOG given, no log file may appear anywhere in the
  // sandbox.
  const test::CommandResult result = test::RunPackage(
      run.package, L" /verysilent /Sp- /suppressMsgBoxes /dir=\"" +
                       platform::FromUtf8(run.dir.string()) + L"\" /Lang=de");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ExpectSampleInstalled(run);
  EXPECT_FALSE(fs::exists(run.log));
  EXPECT_EQ(ListTree(run.sandbox.path()).count("install log.txt"), 0u);
}

TEST(InstallTest, ReinstallReplacesChangedFiles) {
  InstallRun run;
  ASSERT_EQ(test::RunPackage(run.package, StubSwitches(run.dir, run.log)).exitCode, 0);
  test::WriteFile(run.dir / "data/notes.txt", "edited by the user");
  // Leaving only owner_read on the tool checks that a read-only installed file is replaced and
  // gets its execute bit back.
  fs::permissions(run.dir / "bin/tool", fs::perms::owner_read);
  const test::CommandResult again = test::RunPackage(run.package, StubSwitches(run.dir, run.log));
  ASSERT_EQ(again.exitCode, 0) << again.err;
  ExpectSampleInstalled(run);
}

// As the review found it: the log's name is known to the second, and a
// stranger prepares it in a folder he made and lets us write in: a link to
// a file of the victim's, or a file of his own (with a second name he keeps,
// to read it afterwards). The log is a new file of the victim's instead.
TEST(InstallTest, TheLogIsNeverWrittenThroughWhatAStrangerPutInItsPlace) {
  std::string why;
  const std::optional<test::UserIds> stranger = test::Stranger(why);
  // The test needs a second user's ids; without them it is skipped with the reason Stranger gave.
  if (!stranger) GTEST_SKIP() << why;
  const struct {
    const char* name;
    const char* plant;  // run in the stranger's folder; $1: the victim's file
  } cases[] = {
      {"a link to the victim's file", "ln -s \"$1\" install.log"},
      {"a file anyone may write", "umask 0 && : > install.log && ln install.log kept"},
  };
  for (const auto& c : cases) {
    InstallRun run;
    const fs::path victims = run.sandbox.Write(".bashrc", "victim's settings\n");
    test::SharedFolder shared;
    const fs::path folder = shared.path() / "brisko_setup";
    // The stranger makes a world-writable folder of his own; set -- puts the victim's path in $1
    // for the planted command.
    ASSERT_TRUE(test::RunShellAs(*stranger, "mkdir -m 777 '" + folder.string() + "' && cd '" +
                                                folder.string() + "' && set -- '" +
                                                victims.string() + "' && " + c.plant))
        << c.name;
    const fs::path log = folder / "install.log";
    const test::CommandResult result = test::RunPackage(run.package, StubSwitches(run.dir, log));
    ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
    EXPECT_EQ(ReadFile(victims), "victim's settings\n") << c.name;
    // kept is a second name for the planted file; it stays empty only if the log was not written
    // into that file.
    if (fs::exists(folder / "kept")) EXPECT_EQ(ReadFile(folder / "kept"), "") << c.name;
    struct stat info {};
    // lstat does not follow a link, so a planted link would show here; the log must be a regular
    // file owned by the running user, with mode 0600.
    ASSERT_EQ(::lstat(log.c_str(), &info), 0) << c.name;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << c.name;
    EXPECT_EQ(info.st_uid, ::geteuid()) << c.name;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name;
    EXPECT_FALSE(LogTexts(log).empty()) << c.name;
  }
}

TEST(InstallTest, RunWithoutSwitchesPrintsUsage) {
  InstallRun run;
  const std::set<std::string> before = ListTree(run.sandbox.path());
  const test::CommandResult result = test::RunPackage(run.package, L"");
  EXPECT_NE(result.exitCode, 0);
  // rfind at position 0 only matches at the start, so this checks that stderr begins with the
  // usage line.
  EXPECT_EQ(result.err.rfind("usage: setup.exe /DIR=<folder>", 0), 0u) << result.err;
  EXPECT_EQ(ListTree(run.sandbox.path()), before);
}

struct Failure {
  const char* name;
  // Spoils the run (its package, its folders) and gives the switches.
  std::function<std::wstring(InstallRun&)> prepare;
  const char* message;
  // False when the failure happens before the log can be written, or when there is no usable log
  // path.
  bool logged = true;
  // Root writes into a read-only folder anyway, so such a case is skipped when run as root.
  bool needsNonRoot = false;
};

const Failure kFailures[] = {
    {"no /DIR",
     [](InstallRun& r) {
       return L" /VERYSILENT /SP- /LANG=en /LOG=\"" + platform::FromUtf8(r.log.string()) + L"\"";
     },
     "no installation folder given (/DIR=<folder>)"},
    {"folder below a plain file",
     [](InstallRun& r) {
       r.sandbox.Write("plain file", "x");
       r.dir = r.sandbox.path() / "plain file" / "Brisko";
       return StubSwitches(r.dir, r.log);
     },
     "cannot create the installation folder"},
    {"read-only parent folder",
     [](InstallRun& r) {
       fs::create_directories(r.dir.parent_path());
       fs::permissions(r.dir.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
       return StubSwitches(r.dir, r.log);
     },
     "cannot create the installation folder", true, true},
    {"file-size limit, as on a full disk",
     [](InstallRun& r) {
       // 8 blocks: the log and the small files fit, the blob does not.
       r.wrapper = {"/bin/sh", "-c", "ulimit -f 8 && exec \"$0\" \"$@\""};
       // Under sh -c, $0 is the package and "$@" its switches, so exec runs it with the limit in
       // place.
       return StubSwitches(r.dir, r.log);
     },
     "blob.bin: File too large"},
    {"damaged byte inside the payload",
     [](InstallRun& r) {
       const package::PayloadRange range = r.Payload();
       // Flipping one byte in the middle of the payload leaves the ZIP's structure intact, so the
       // fault only shows in the CRC check.
       r.ChangeBytes([&](std::string& b) { b[range.offset + range.length / 2] ^= 0x55; });
       return StubSwitches(r.dir, r.log);
     },
     "the payload is corrupt: CRC error"},
    {"damaged end of the ZIP",
     [](InstallRun& r) {
       const package::PayloadRange range = r.Payload();
       r.ChangeBytes([&](std::string& b) {
         // 22 bytes is the size of the ZIP end-of-central-directory record without a comment, so
         // zeroing them wipes that record.
         b.replace(range.offset + range.length - 22, 22, std::string(22, '\0'));
       });
       return StubSwitches(r.dir, r.log);
     },
     "the payload is corrupt"},
    {"truncated package",
     [](InstallRun& r) {
       // Cutting 1000 bytes removes the trailer at the end, so no payload can be found.
       r.ChangeBytes([](std::string& b) { b.resize(b.size() - 1000); });
       return StubSwitches(r.dir, r.log);
     },
     "the package carries no payload"},
    {"payload length beyond the file",
     [](InstallRun& r) {
       r.ChangeBytes([](std::string& b) {
         // A trailer that claims the whole file as payload leaves no room for the installer in
         // front of it.
         b.replace(b.size() - package::kPayloadTrailerSize, package::kPayloadTrailerSize,
                   package::MakePayloadTrailer(b.size()));
       });
       return StubSwitches(r.dir, r.log);
     },
     "payload length does not fit the file"},
    {"installer without payload",
     [](InstallRun& r) {
       // The installer program alone, with no ZIP and no trailer after it.
       r.ChangeBytes([](std::string& b) { b = ReadFile(PACKAGE_INSTALLER); });
       return StubSwitches(r.dir, r.log);
     },
     "the package carries no payload"},
    {"entry climbing out of DIR",
     [](InstallRun& r) {
       r.ReplacePayload({{"fine.txt", "fine"}, {"sub/../../escape.txt", "escaped"}});
       return StubSwitches(r.dir, r.log);
     },
     "the payload entry \"sub/../../escape.txt\" points outside the installation folder"},
    {"absolute entry",
     [](InstallRun& r) {
       r.ReplacePayload({{"fine.txt", "fine"},
                         {(r.sandbox.path() / "absolute.txt").string(), "escaped"}});
       return StubSwitches(r.dir, r.log);
     },
     "points outside the installation folder"},
    {"a quote before the closing quote swallows the later switches",
     [](InstallRun& r) {
       // The folder ends in a backslash, so \" is taken as a quote inside the value and the later
       // switches, /LOG among them, are swallowed; the failure is therefore not logged.
       return L" /VERYSILENT /SP- /NORESTART /DIR=\"" + platform::FromUtf8(r.dir.string()) +
              L"\\\" /LANG=en /LOG=\"" + platform::FromUtf8(r.log.string()) + L"\" /sptrack null";
     },
     "contains a quote: the command line is quoted wrongly", false},
    {"log in a missing folder",
     [](InstallRun& r) {
       r.log = r.sandbox.path() / "no such folder" / "install.log";
       return StubSwitches(r.dir, r.log);
     },
     "cannot write the log file", false},
};

TEST(InstallTest, RefusesAndWritesNothingOutsideDir) {
  for (const Failure& failure : kFailures) {
    SCOPED_TRACE(failure.name);
    if (failure.needsNonRoot && ::geteuid() == 0) continue;  // root writes anyway
    InstallRun run;
    const std::wstring switches = failure.prepare(run);
    // Listed after prepare, so files the case planted count as already there.
    const std::set<std::string> before = ListTree(run.sandbox.path());
    const test::CommandResult result = test::RunPackage(run.package, switches, run.wrapper);

    EXPECT_EQ(result.exitCode, 1);
    // Exactly one newline, and it is the last character.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_EQ(result.err.rfind("setup.exe: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(failure.message), std::string::npos) << result.err;
    if (failure.logged) {
      const std::vector<std::string> log = LogTexts(run.log);
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back().rfind("Installation failed: ", 0), 0u) << log.back();
      // 21 is the length of "Installation failed: ", so the log's reason must be the same as the
      // one on stderr.
      EXPECT_EQ("setup.exe: " + log.back().substr(21) + "\n", result.err);
    }
    // `before` was taken after `prepare`, so it holds nothing of DIR yet.
    std::set<std::string> after = ListTree(run.sandbox.path());
    // The log, DIR and everything below it are dropped; anything else that appeared was written
    // outside DIR.
    std::erase_if(after, [&](const std::string& name) {
      const fs::path path = run.sandbox.path() / name;
      return path == run.log || path.string().starts_with(run.dir.string() + "/") ||
             path == run.dir;
    });
    EXPECT_EQ(after, before);
    // DIR may be left with folders, but with no file.
    for (const std::string& name : ListTree(run.dir)) {
      EXPECT_TRUE(name.ends_with("/")) << name << " was written into DIR";
    }
  }
}

TEST(InstallTest, SignedPackageVerifiesAndInstalls) {
  InstallRun run;
  const std::string demo = DEMO_STAGE_DIR;
  const fs::path signedPackage = run.sandbox.path() / "signed setup.exe";
  const test::CommandResult made = test::MakePackage(
      {"--payload", run.payload.dir.str(), "--out", signedPackage.string(), "--key",
       demo + "/signer.key", "--cert", demo + "/signer.pem"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const test::CommandResult verified = test::RunCommand(
      {STUBCTL_PROGRAM, "verify", "--anchor", demo + "/ca.pem", signedPackage.string()});
  EXPECT_EQ(verified.exitCode, 0) << verified.out;
  run.package = signedPackage;
  const test::CommandResult result = test::RunPackage(run.package, StubSwitches(run.dir, run.log));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ExpectSampleInstalled(run);
}

TEST(InstallTest, DemoPackageVerifiesInstallsAndRuns) {
  const std::string demo = DEMO_STAGE_DIR;
  const fs::path package = demo + "/demo-setup.exe";
  const test::CommandResult verified =
      test::RunCommand({STUBCTL_PROGRAM, "verify", "--anchor", demo + "/ca.pem", package.string()});
  EXPECT_EQ(verified.exitCode, 0) << verified.out;
  // 32u << 20 is 32 MiB (33,554,432 bytes).
  EXPECT_GT(fs::file_size(package), 32u << 20);

  // As a desktop user: the product joins that user's application menu.
  test::DesktopUser user;
  const fs::path dir = user.home() / "Demo Folder" / "Brisko";
  const std::set<std::string> before = ListTree(user.root());
  const test::CommandResult result =
      user.Run(package, StubSwitches(dir, user.root() / "demo log.txt"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_TRUE(test::IsExecutable(dir / "bin/brisko"));
  const fs::path entry = user.share() / "applications" / "brisko.desktop";
  const test::CommandResult valid = test::RunCommand({"desktop-file-validate", entry.string()});
  EXPECT_EQ(valid.exitCode, 0) << valid.out;
  EXPECT_EQ(valid.out + valid.err, "");
  EXPECT_NE(ReadFile(entry).find("\nExec=\"" + (dir / "bin/brisko").string() + "\"\n"),
            std::string::npos)
      << ReadFile(entry);
  EXPECT_NE(ReadFile(entry).find("\nIcon=brisko\n"), std::string::npos);
  const fs::path icon = user.share() / "icons/hicolor/128x128/apps/brisko.png";
  EXPECT_EQ(ReadFile(icon).substr(0, 8), "\x89PNG\r\n\x1a\n");
  const test::CommandResult version = test::RunCommand({(dir / "bin/brisko").string(), "--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "Brisko 1.0.0.0 (demo product)\n");
  const test::CommandResult headless = test::RunCommand(
      {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", (dir / "bin/brisko").string()});
  EXPECT_EQ(headless.exitCode, 0) << headless.err;
  EXPECT_EQ(headless.out, "The Brisko demo product is running (no display).\n");

  // No /LOG this time; the only file left besides the original tree is the install log, which is
  // dropped before comparing.
  const test::CommandResult removed = user.Run(dir / "uninstall", L" /UNINSTALL");
  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  std::set<std::string> after = ListTree(user.root());
  after.erase("demo log.txt");
  EXPECT_EQ(after, before);
}

}  // namespace
