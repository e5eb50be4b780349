// The "-dmp " and "-close" runs of the real stub against stub-server: they
// upload the package, show no window and end with 0; and the main window,
// closed with Downloader_config 2, starts the "-close" run itself.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <set>

#include "fixtures/endpoints_xml.h"
#include "fixtures/wait_until.h"
#include "server/stub_server.h"
#include "skin/zip_contents.h"
#include "startup/stub_sandbox.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kLog[] = "brisko_setup_20261211090000000.log";
constexpr char kUploadPath[] = "/v1/productLogUpload";

class DiagnosticRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TEST_DISPLAY(!sandbox_.display().empty());
    ASSERT_NE(server_.port(), 0);
  }

  // A stub whose services are all stub-server.
  fs::path MakeStub() {
    const fs::path skin = sandbox_.CopySkin("skin", std::to_string(50000 + getpid() % 10000));
    test::WriteFile(skin / "configure" / "endpoints.xml",
                    test::EndpointsXmlAllAt("http://127.0.0.1:" + std::to_string(server_.port())));
    return sandbox_.MakeStub(skin, "stub");
  }

  // The shipped Download_url names the package brisko_setup.
  fs::path work() const { return sandbox_.privateTmp() / "brisko_setup"; }

  std::vector<Json::Value> Uploads() const {
    std::vector<Json::Value> uploads;
    for (const Json::Value& line : server_.Journal()) {
      if (line["path"].asString() == kUploadPath) uploads.push_back(line);
    }
    return uploads;
  }

  // The archives stub-server stored, by name.
  std::vector<fs::path> StoredArchives() const {
    std::vector<fs::path> stored;
    if (!fs::exists(server_.uploadsDir())) return stored;
    for (const auto& entry : fs::directory_iterator(server_.uploadsDir())) {
      stored.push_back(entry.path());
    }
    return stored;
  }

  std::set<std::string> WorkFiles() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work())) names.insert(entry.path().filename());
    return names;
  }

  test::StubSandbox sandbox_;
  test::StubServer server_;
};

// The crash handler passes "-dmp" and the name as two arguments, the main
// window "-closeNN" and the name; start-up reads them from the joined line.
TEST_F(DiagnosticRuns, UploadThePackageAndEndWithoutAWindow) {
  const fs::path stub = MakeStub();
  const std::string dump = std::string(kLog) + ".dmp";
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> entries;
  } cases[] = {
      {{"-dmp", kLog}, {kLog, dump}},
      {{"-close01", kLog}, {kLog}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    fs::remove_all(work());
    fs::remove_all(server_.uploadsDir());
    fs::create_directories(server_.uploadsDir());
    fs::create_directories(work());
    test::WriteFile(work() / kLog, "the stub's log\n");
    test::WriteFile(work() / dump, "MDMP of the crash");
    const std::size_t earlier = Uploads().size();

    auto run = sandbox_.Start(stub, c.args);
    EXPECT_EQ(run->WaitForExit(60s), 0) << "a run that opened a window would not end";

    const std::vector<Json::Value> uploads = Uploads();
    ASSERT_EQ(uploads.size(), earlier + 1);
    EXPECT_TRUE(std::regex_search(uploads.back()["body"].asString(),
                                  std::regex(R"(filename="brisko_setup_\d{17}\.zip")")))
        << uploads.back()["body"];
    const std::vector<fs::path> stored = StoredArchives();
    ASSERT_EQ(stored.size(), 1u);
    const auto entries = skintest::ReadZipFile(stored[0]);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(skintest::Names(*entries), c.entries);
    EXPECT_EQ(entries->at(0).content, "the stub's log\n");
    EXPECT_EQ(WorkFiles(), (std::set<std::string>{kLog, dump}));
    EXPECT_EQ(sandbox_.LogFiles().size(), 1u) << "no window made a log of its own";
  }
}

// The window's own log, named by the window, found by the run it starts.
TEST_F(DiagnosticRuns, ClosingTheWindowUploadsItsLogWhenTheServerSaysSo) {
  test::WriteFile(server_.answerFile(),
                  "<?xml version=\"1.0\"?><Downloader><Downloader_config>2</Downloader_config>"
                  "</Downloader>");
  auto stub = sandbox_.Start(MakeStub());
  const fs::path log = sandbox_.WaitForLogLine(test::kWindowReady, 20s);
  ASSERT_FALSE(log.empty()) << "the window never came up";
  // The query thread logs the answer it received, then takes it in at once;
  // nothing else shows that it has.
  ASSERT_TRUE(test::WaitUntil(
      [&] { return test::ReadFile(log).find(" GetCbsInfo New interface(") != std::string::npos; },
      20s, 50ms));
  stub->Signal(SIGTERM);
  EXPECT_EQ(stub->WaitForExit(test::kShutdownLimit), 0);

  ASSERT_TRUE(test::WaitUntil([&] { return !Uploads().empty(); }, 30s, 50ms))
      << "the close run sent nothing";
  // Deleted once the upload has gone through.
  const std::string copy = log.filename().string() + "_copy.log";
  ASSERT_TRUE(test::WaitUntil([&] { return WorkFiles().count(copy) == 0; }, 10s, 50ms));
  const std::vector<fs::path> stored = StoredArchives();
  ASSERT_EQ(stored.size(), 1u);
  const auto entries = skintest::ReadZipFile(stored[0]);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(skintest::Names(*entries), std::vector<std::string>{log.filename().string()});
  EXPECT_NE(entries->at(0).content.find(test::kWindowReady), std::string::npos);
  EXPECT_TRUE(std::regex_search(
      Uploads()[0]["body"].asString(),
      std::regex(R"(^multipart: catalogue file\(filename="brisko_setup_\d{17}\.zip")")))
      << Uploads()[0]["body"];
}

}  // namespace
