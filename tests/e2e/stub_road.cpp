/*
 * Builds the fixture for one stub's whole road. The constructor prepares a folder that nginx's
 * "nobody" can reach, copies the skin under a per-process id, points every endpoint of that skin
 * at the local stub-server with the demo CA, and makes the stub from it. Serve puts package copies
 * into that folder, and Offer writes the answer stub-server gives, naming one path and the demo
 * package's MD5 and size. The Await methods poll /proc every 50 ms, either for the installed
 * product's process or for no product-named process at all.
 */
#include "e2e/stub_road.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <stdexcept>

#include "fixtures/endpoints_xml.h"
#include "fixtures/run_command.h"
#include "fixtures/wait_until.h"

namespace test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kDemoPackage = fs::path(STUB_DEMO_DIR) / "demo-setup.exe";
const fs::path kDemoCa = fs::path(STUB_DEMO_DIR) / "ca.pem";
constexpr auto kPace = 50ms;  // of looking at /proc

// Files get owner read-write and read for everyone else; folders are also searchable by everyone,
// so nginx's "nobody" can walk down to a file.
constexpr fs::perms kReadableByAll = fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kReachableByAll = fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec;

// Started by root, nginx serves as "nobody", who must reach the folder.
fs::path ServedFolder(const TempDir& site) {
  const fs::path www = site.path() / "www";
  fs::create_directories(www);
  fs::permissions(site.path(), kReachableByAll);
  fs::permissions(www, kReachableByAll);
  return www;
}

// Away from the shipped 180 and the other sandboxes' numbers: the window
// class, and with it the single-instance hand-over, is named after it.
std::string OwnDownloaderId() { return std::to_string(70000 + ::getpid() % 10000); }

// stubctl prints the digest first, followed by a space; only that first word is kept. If no space
// is printed, the whole output is used.
std::string Md5Of(const fs::path& file) {
  const CommandResult result = RunCommand({STUB_BUILD_DIR "/stubctl", "md5", file.string()});
  if (result.exitCode != 0) throw std::runtime_error("stubctl md5 failed: " + result.err);
  return result.out.substr(0, result.out.find(' '));
}

std::vector<fs::path> ProcessFolders() {
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names are processes, e.g. /proc/1234 but not /proc/self or /proc/sys.
    if (name.find_first_not_of("0123456789") == std::string::npos) folders.push_back(entry.path());
  }
  return folders;
}

// A process that has ended but was not reaped yet counts as gone.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  // An unreadable stat means the process is gone.
  if (!std::getline(stat, text)) return false;
  // The command name sits in parentheses and may itself hold ')', so the last ')' is used; the
  // state letter is two characters later. For "42 (a) b) Z 1" that letter is Z, and the result is
  // false.
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

}  // namespace

// Members are built in their header order: sandbox_ and site_ exist before www_ uses site_, www_
// before nginx_, and sandbox_ before user_ takes its display.
StubRoad::StubRoad()
    : www_(ServedFolder(site_)),
      nginx_(www_),
      user_(sandbox_.display(), STUB_E2E_SHOTS_DIR),
      packageMd5_(Md5Of(kDemoPackage)),
      packageSize_(static_cast<std::int64_t>(fs::file_size(kDemoPackage))) {
  const fs::path skin = sandbox_.CopySkin("skin", OwnDownloaderId());
  WriteFile(skin / "configure" / "endpoints.xml",
            EndpointsXmlAllAt("http://127.0.0.1:" + std::to_string(server_.port()),
                              ReadFile(kDemoCa)));
  stub_ = sandbox_.MakeStub(skin, "brisko-setup");
}

fs::path StubRoad::Serve(const std::string& name) {
  const fs::path copy = www_ / name;
  // Overwriting lets a second Serve of the same name replace a copy a test has spoiled.
  fs::copy_file(kDemoPackage, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, kReadableByAll);
  return copy;
}

void StubRoad::Offer(const std::string& path) {
  const std::string url = nginx_.Url(path);
  // Both URLs name the same served path, so the extra URL also reaches nginx.
  WriteFile(server_.answerFile(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Downloader>\n"
            "  <Software_name>Brisko</Software_name>\n"
            "  <Software_version>1.0.0.0</Software_version>\n"
            "  <Process_name>brisko</Process_name>\n"
            "  <Download_url>" + url + "</Download_url>\n"
            "  <Extra_download_url>" + url + "</Extra_download_url>\n"
            "  <Md5>" + packageMd5_ + "</Md5>\n"
            "  <Filesize>" + std::to_string(packageSize_) + "</Filesize>\n"
            "  <Downloader_type>1</Downloader_type>\n"
            "  <Downloader_config>0</Downloader_config>\n"
            "</Downloader>\n");
}

fs::path StubRoad::package() const {
  return sandbox_.privateTmp() / "brisko_setup" / "brisko_setup_1.0.0.0.exe";
}

fs::path StubRoad::taskInfo() const { return package().string() + ".xml"; }

fs::path StubRoad::productFolder() const { return sandbox_.home() / ".local" / "opt" / "Brisko"; }

pid_t StubRoad::AwaitProduct(std::chrono::seconds limit) const {
  const fs::path program = productFolder() / "bin" / "brisko";
  pid_t product = 0;
  WaitUntil(
      [&] {
        for (const fs::path& process : ProcessFolders()) {
          const pid_t pid = std::stoi(process.filename().string());
          std::error_code gone;  // processes end while we look
          // A process that ends mid-scan leaves an empty link through the error code and simply
          // does not match; the last match in the scan wins.
          if (fs::read_symlink(process / "exe", gone) == program && Running(pid)) product = pid;
        }
        return product != 0;
      },
      limit, kPace);
  return product;
}

// As the stub looks: the program's file name, else the process name.
bool StubRoad::AwaitNoProductName(std::chrono::seconds limit) const {
  const auto named = [](const fs::path& process) {
    std::error_code gone;
    const fs::path program = fs::read_symlink(process / "exe", gone);
    // When exe cannot be read, the kernel's process name is compared instead, which carries a
    // trailing newline.
    if (!gone) return program.filename() == "brisko";
    return ReadFile(process / "comm") == "brisko\n";
  };
  return WaitUntil(
      [&] {
        const std::vector<fs::path> processes = ProcessFolders();
        return std::none_of(processes.begin(), processes.end(), named);
      },
      limit, kPace);
}

bool StubRoad::EndProduct(pid_t pid) const {
  ::kill(pid, SIGTERM);
  return WaitUntil([pid] { return !Running(pid); }, 10s, kPace);
}

}  // namespace test
