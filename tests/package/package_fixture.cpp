/*
 * Builds a sample payload folder, runs stubctl make-package on it, runs a made package with its
 * switches split the way the stub would pass them, and reads back the package's log and the tree
 * it installed. DesktopUser gives each run a private home. When the tests run as root, its
 * constructor prepares a setpriv prefix that drops to "nobody", and Run hands everything under
 * root() to that user before each run. In every case the prefix ends with env, which clears
 * XDG_DATA_HOME and points HOME at that home.
 */
#include "package_fixture.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/command_line_words.h"
#include "platform/utf8.h"

namespace fs = std::filesystem;

namespace test {

SamplePayload::SamplePayload() {
  // The fixed seed gives the same blob on every run, so copies of it can be compared byte for
  // byte.
  std::mt19937 random(7);
  // 200 * 1024 = 204800 bytes, each the low 8 bits of one 32-bit draw.
  for (int i = 0; i < 200 * 1024; ++i) blob.push_back(static_cast<char>(random()));
  for (int i = 0; i < 300; ++i) notes += "line " + std::to_string(i) + " of the notes\n";
  // The mode is 0750: the owner can do anything, and the group can read and execute.
  fs::permissions(dir.Write("bin/tool", tool), fs::perms::owner_all | fs::perms::group_read |
                                                   fs::perms::group_exec);
  dir.Write("data/blob.bin", blob);
  dir.Write("data/notes.txt", notes);
  fs::create_directories(dir.path() / "share/empty");
}

CommandResult MakePackage(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{STUBCTL_PROGRAM, "make-package"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunCommand(argv);
}

CommandResult RunPackage(const fs::path& package, const std::wstring& switches,
                         const std::vector<std::string>& wrapper) {
  // The package path is quoted so that a space in it stays inside one word, and switches begin
  // with a space, as StubSwitches' do. For example, "/tmp/a b/pkg" followed by /DIR="x y" splits
  // into the words /tmp/a b/pkg and /DIR=x y.
  const std::wstring commandLine = L"\"" + platform::FromUtf8(package.string()) + L"\"" + switches;
  // The wrapper words come first, so the package runs as their last command's arguments.
  std::vector<std::string> argv = wrapper;
  for (const std::wstring& word : platform::SplitCommandLine(commandLine)) {
    argv.push_back(platform::ToUtf8(word));
  }
  return RunCommand(argv);
}

std::wstring StubSwitches(const fs::path& dir, const fs::path& log) {
  return L" /VERYSILENT /SP- /NORESTART /DIR=\"" + platform::FromUtf8(dir.string()) +
         L"\" /LANG=en /LOG=\"" + platform::FromUtf8(log.string()) + L"\" /sptrack null";
}

std::vector<std::string> LogTexts(const fs::path& log) {
  std::vector<std::string> texts;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    // "YYYY-MM-DD HH:MM:SS.mmm   text"
    texts.push_back(line.size() >= 26 ? line.substr(26) : "malformed: " + line);
  }
  return texts;
}

std::set<std::string> ListTree(const fs::path& root) {
  std::set<std::string> names;
  std::error_code ec;
  // With the error_code overload, a missing or unreadable root ends the walk instead of throwing,
  // and only the names gathered so far are returned, none for a missing root.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // For example, data/notes.txt and share/empty/.
    names.insert(it->path().lexically_relative(root).string() + (it->is_directory() ? "/" : ""));
  }
  return names;
}

DesktopUser::DesktopUser() {
  fs::create_directories(share());
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) throw std::runtime_error("no user \"nobody\"");
    // The mode is 0755, so others can read and enter root().
    fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // setpriv switches to nobody's user and group ids and drops supplementary groups, and "--"
    // ends its options.
    wrapper_ = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"};
  }
  // env comes last in the prefix, so it runs as the dropped user when the tests run as root.
  wrapper_.insert(wrapper_.end(), {"env", "-u", "XDG_DATA_HOME", "HOME=" + home().string()});
}

CommandResult DesktopUser::Run(const fs::path& program, const std::wstring& switches) const {
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    // Paths are gathered first and changed afterwards, and root() itself is included. The
    // ownership is handed over on every Run, so files the test added since construction belong to
    // nobody too.
    std::vector<fs::path> paths{root()};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root())) {
      paths.push_back(entry.path());
    }
    for (const fs::path& path : paths) {
      // lchown changes a link itself, not what it points at.
      if (::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        throw std::runtime_error("cannot lend " + path.string() + " to nobody");
      }
    }
  }
  return RunPackage(program, switches, wrapper_);
}

bool IsExecutable(const fs::path& file) {
  struct stat info {};
  // Only the owner's execute bit is checked, and stat follows a link to its target.
  return ::stat(file.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

}  // namespace test
