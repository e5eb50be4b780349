// The engine's own files (package, task information, marker) when a link
// has been planted under one of their names: the file it points at is never
// written nor taken for ours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "download/CDownLoadImpl.h"
#include "download/CDownloader.h"
#include "download/error_code.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/temp_dir.h"
#include "hash/md5.h"
#include "platform/utf8.h"

namespace {

namespace fs = std::filesystem;

// Content of the file every link points at. After each case it must still read exactly this and
// still be a regular file.
constexpr char kVictim[] = "a file the link points at";
constexpr char kEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

// Each case links names in dir_ to a victim file, then drives the engine against the real package
// path in that folder.
class DownloadFilesTest : public testing::Test {
 public:
  // Fetches the whole package in one round; the download's result.
  int Download() {
    // Download serves content_ and drives one round. The stop, the wait for the driver and
    // downloadFinish also run when downloadInit fails, so the driver is wound down either way.
    server_.ServeFile("/p.exe", content_);
    CDownloader driver(server_.url("/p.exe"), package_, package_ + ".xml", 2);
    const int result = driver.downloadInit(0, "");
    if (result == kDownloadOk) {
      driver.setState(CDownloader::kRun);
      EXPECT_TRUE(driver.waitUntilStopped(60000));
    }
    driver.setState(CDownloader::kStop);
    EXPECT_TRUE(driver.waitForDriver(60000));
    driver.downloadFinish();
    return result;
  }

  // checkMD5 writes the marker package_ + ".db"; the cases below show it holding "1###" followed
  // by the hash it found.
  bool CheckMd5(const std::string& md5) {
    return CDownLoadImpl::checkMD5(platform::FromUtf8(package_), platform::FromUtf8(md5), L"",
                                   L"1");
  }

  // symlink_status does not follow links, so a link at path reports as a symlink, never as
  // regular.
  bool IsRegularFile(const std::string& path) const {
    return fs::symlink_status(path).type() == fs::file_type::regular;
  }

  test::TempDir dir_;
  test::FaultHttpServer server_;
  const std::string package_ = dir_.File("package.exe");
  const std::string content_ = std::string(70000, 'p') + "end";
};

// Each file with a link at its name and at the temporary names its writers
// used to take (a fixed suffix, or the process id and a count from 0).
TEST_F(DownloadFilesTest, ALinkAtAnEngineFileNeverReachesTheFileItPointsAt) {
  // The marker's own name plus the names package.exe.db.tmp<pid>-<count> for counts 0 to 15, with
  // pid taken from getpid(). For example, pid 4242 gives package.exe.db.tmp4242-0 through
  // package.exe.db.tmp4242-15.
  std::vector<std::string> markerTemporaries{"package.exe.db"};
  for (int count = 0; count < 16; ++count) {
    markerTemporaries.push_back("package.exe.db.tmp" + std::to_string(::getpid()) + "-" +
                                std::to_string(count));
  }
  const struct {
    const char* what;
    std::vector<std::string> links;
    std::function<void(DownloadFilesTest&)> runAndCheck;
  } cases[] = {
      {"the package is not written through: it cannot be opened",
       {"package.exe"},
       [](DownloadFilesTest& t) {
         // With a link at the package's name the download must refuse, and the name must still be
         // a link afterwards.
         EXPECT_EQ(t.Download(), kPackageNotOpened);
         EXPECT_FALSE(t.IsRegularFile(t.package_));
       }},
      {"the task file is replaced, not written through",
       {"package.exe.xml", "package.exe.xml.tmp"},
       [](DownloadFilesTest& t) {
         // The task file and its .tmp name are both links here; the round must succeed and leave a
         // regular task file starting "<TaskInfo>\r\n" in place of the link.
         EXPECT_EQ(t.Download(), kDownloadOk);
         EXPECT_EQ(test::ReadFile(t.package_), t.content_);
         EXPECT_TRUE(t.IsRegularFile(t.package_ + ".xml"));
         EXPECT_TRUE(test::ReadFile(t.package_ + ".xml").starts_with("<TaskInfo>\r\n"));
       }},
      {"the marker is replaced, not written through",
       markerTemporaries,
       [](DownloadFilesTest& t) {
         test::WriteFile(t.package_, "abc");
         EXPECT_TRUE(t.CheckMd5(hash::Md5Hex("abc")));
         EXPECT_TRUE(t.IsRegularFile(t.package_ + ".db"));
         EXPECT_EQ(test::ReadFile(t.package_ + ".db"), "1###" + hash::Md5Hex("abc"));
       }},
      {"the package is not read through for its check",
       {"package.exe"},
       [](DownloadFilesTest& t) {
         // The check must not match the victim's hash. The marker must record kEmptyMd5, which
         // shows the victim's bytes were not hashed through the link.
         EXPECT_FALSE(t.CheckMd5(hash::Md5Hex(kVictim)));
         EXPECT_EQ(test::ReadFile(t.package_ + ".db"), std::string("1###") + kEmptyMd5);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied before each case, so links and files from the previous case cannot
    // leak into it.
    for (const fs::path& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry);
    const fs::path victim = dir_.Write("victim", kVictim);
    for (const std::string& name : c.links) fs::create_symlink(victim, dir_.path() / name);
    c.runAndCheck(*this);
    EXPECT_EQ(test::ReadFile(victim), kVictim);
    EXPECT_TRUE(IsRegularFile(victim.string()));
  }
}

}  // namespace
