/*
 * Builds stubs and runs them as real processes inside a private tree under a temporary root. The
 * constructor makes the tmp, home, run and config folders, and for a desktop sandbox under root it
 * hands them to nobody. CopySkin, MakeStub and MakeStubWithSection write the stub files. Start
 * launches a stub with an environment that points at those folders and the Xvfb display. LogFiles
 * and WaitForLogLine then poll the temporary folder for the stub's logs. LendToNobody sets uid_,
 * gid_ and runAs_, which Start and privateTmp read; it runs inside the constructor, before any
 * stub can start.
 */
#include "startup/stub_sandbox.h"

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "fixtures/run_command.h"
#include "fixtures/endpoints_xml.h"
#include "fixtures/private_temp_dir.h"
#include "fixtures/xvfb_server.h"

namespace test {

namespace fs = std::filesystem;

namespace {

// Only the first match is replaced, and a missing text throws, so a changed skin can never pass
// through unedited.
void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("not found: " + from);
  text.replace(at, from.size(), to);
}

// A tool the sandbox needs; what it printed explains its failure.
void Run(const std::vector<std::string>& argv, const std::string& failure) {
  // A non-zero exit throws, with the tool's standard error appended to the message.
  const CommandResult result = RunCommand(argv);
  if (result.exitCode != 0) throw std::runtime_error(failure + ": " + result.err);
}

}  // namespace

// tmp_ is built from root_, which the header declares first, so root_ already exists here; uid_
// and gid_ start as the effective ids.
StubSandbox::StubSandbox(User user)
    : tmp_(root_.path() / "tmp"),
      display_(XvfbServer::Display()),
      uid_(::geteuid()),
      gid_(::getegid()) {
  for (const char* dir : {"tmp", "home", "run", "config"}) fs::create_directories(root_.path() / dir);
  // run is left at mode 0700, owned by the current user, as XDG_RUNTIME_DIR requires.
  fs::permissions(root_.path() / "run", fs::perms::owner_all);
  // A kDesktop sandbox outside root keeps the current user, since only root can chown to nobody.
  if (user == User::kDesktop && ::geteuid() == 0) LendToNobody();
}

// The user's folders become nobody's, and nobody may reach them and the
// stubs made here; setpriv starts the stub itself, so its id is the child's.
void StubSandbox::LendToNobody() {
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) throw std::runtime_error("no user \"nobody\"");
  // The root becomes 0755 so that nobody can reach the folders and the stubs made directly in it.
  fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  for (const char* dir : {"tmp", "home", "run", "config"}) {
    if (::chown((root_.path() / dir).c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      throw std::runtime_error(std::string("cannot lend ") + dir + " to nobody");
    }
  }
  uid_ = nobody->pw_uid;
  gid_ = nobody->pw_gid;
  // Start puts this prefix before the stub path; "--" ends setpriv's options, so the stub path is
  // never read as one.
  runAs_ = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
            "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"};
}

fs::path StubSandbox::CopySkin(const std::string& name, const std::string& downloaderId) {
  const fs::path skin = root_.path() / name;
  fs::copy(STUB_SKIN_DIR, skin, fs::copy_options::recursive);
  const fs::path configure = skin / "configure" / "configure.xml";
  std::string xml = ReadFile(configure);
  // Throws if the shipped configure.xml no longer carries exactly Downloader_id with text "180".
  ReplaceOnce(xml, "name=\"Downloader_id\" text=\"180\"", "name=\"Downloader_id\" text=\"" + downloaderId + "\"");
  WriteFile(configure, xml);
  // Every service address is replaced by the refusing URL, overwriting the shipped endpoints.xml.
  WriteFile(skin / "configure" / "endpoints.xml", EndpointsXmlAllAt(kRefusingBaseUrl));
  return skin;
}

fs::path StubSandbox::MakeStub(const fs::path& skin, const std::string& name, const fs::path& generic) {
  const fs::path stub = root_.path() / name;
  // An empty generic means the build's own installer-stub.
  Run({STUB_BUILD_DIR "/stubctl", "make-stub",
       generic.empty() ? STUB_BUILD_DIR "/installer-stub" : generic.string(), skin.string(),
       stub.string()},
      "make-stub failed for " + name);
  return stub;
}

fs::path StubSandbox::MakeStubWithSection(const std::string* bytes, const std::string& name) {
  const fs::path stub = root_.path() / name;
  std::vector<std::string> argv = {"/usr/bin/objcopy"};
  // A null pointer removes the section, while an empty string keeps it with no bytes; the tests
  // use these as two separate cases.
  if (bytes) {
    const fs::path section = root_.Write(name + ".section", *bytes);
    argv.push_back("--update-section");
    argv.push_back(".ZIPRES.138=" + section.string());
  } else {
    argv.push_back("--remove-section");
    argv.push_back(".ZIPRES.138");
  }
  // objcopy reads the build's stub and writes a new file, so the shipped stub stays unchanged.
  argv.push_back(STUB_BUILD_DIR "/installer-stub");
  argv.push_back(stub.string());
  Run(argv, "objcopy failed for " + name);
  return stub;
}

std::unique_ptr<ChildProcess> StubSandbox::Start(const fs::path& stub,
                                                 const std::vector<std::string>& args,
                                                 const std::map<std::string, std::string>& env,
                                                 const std::string& stdoutFile) const {
  // runAs_ is empty unless LendToNobody ran, so argv then starts with the stub itself.
  std::vector<std::string> argv = runAs_;
  argv.push_back(stub.string());
  argv.insert(argv.end(), args.begin(), args.end());
  std::map<std::string, std::string> environment = env;
  // std::map::insert never overwrites, so the caller's env wins; for example, {"XDG_RUNTIME_DIR",
  // ""} stays empty.
  environment.insert({
      {"DISPLAY", display_},
      {"TMPDIR", tmp_.string()},
      {"HOME", home().string()},
      {"XDG_RUNTIME_DIR", (root_.path() / "run").string()},
      {"XDG_CONFIG_HOME", (root_.path() / "config").string()},
      {"LANG", "en_US.UTF-8"},
      {"LC_ALL", ""},
      {"GDK_BACKEND", "x11"},
      {"NO_AT_BRIDGE", "1"},
  });
  return std::make_unique<ChildProcess>(argv, environment, stdoutFile);
}

// Uses uid_ and gid_, so after LendToNobody the folder belongs to nobody, as the stub would make
// it.
fs::path StubSandbox::privateTmp() const { return MakePrivateTempDirIn(tmp_, uid_, gid_); }

std::vector<fs::path> StubSandbox::LogFiles() const {
  std::vector<fs::path> logs;
  // The walk is recursive, so logs inside the stub's private subfolders are found; the order of
  // the returned paths is not fixed.
  for (const auto& entry : fs::recursive_directory_iterator(tmp_)) {
    if (entry.is_regular_file() && entry.path().extension() == ".log") logs.push_back(entry.path());
  }
  return logs;
}

fs::path StubSandbox::WaitForLogLine(const std::string& line, std::chrono::milliseconds timeout,
                                     const fs::path& exclude) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The do-while scans at least once, even with a zero timeout, and then polls every 50 ms.
  do {
    for (const fs::path& log : LogFiles()) {
      // exclude lets a caller find a second instance's log while the first instance's log also
      // holds the line.
      if (log != exclude && ReadFile(log).find(line) != std::string::npos) return log;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  // An empty path means the deadline passed without a match.
  return {};
}

int CountOccurrences(const std::string& text, const std::string& needle) {
  int count = 0;
  // Advancing by one counts overlapping matches: "aa" in "aaa" counts 2.
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

}  // namespace test
