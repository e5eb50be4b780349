// Crashes of a real stub under Xvfb: on the UI thread (the CrashTest
// switch on the Install click, which the AutoRun switch makes by itself),
// on a download worker and on the flow thread (the STUB_TEST_CRASH hook),
// at start-up by abort, stack overflow and among 50 busy threads. The
// update server is an in-process one whose answer carries the crash-report
// switch, or that holds its answer back until the stub has crashed; when
// the switch has the stub report the crash, the package it uploads reaches
// stub-server.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <optional>
#include <regex>
#include <thread>

#include "crash/dump_reading.h"
#include "crash/lldb_report.h"
#include "crash/minidump_format.h"
#include "fixtures/endpoints_xml.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wait_until.h"
#include "server/stub_server.h"
#include "skin/zip_contents.h"
#include "startup/stub_sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uintmax_t kNormalDumpLimit = 1024 * 1024;
constexpr auto kCrashLimit = 90s;
// Where the case's function must show in the crashed thread's walk.
constexpr int kTopFrames = 8;
constexpr char kUploadPath[] = "/v1/productLogUpload";

struct StubCase {
  const char* name;
  const char* hook;   // STUB_TEST_CRASH; "" none
  bool crashTest;     // the settings file's CrashTest switch
  int reportSwitch;   // Downloader_config of the update server's answer
  bool answerLate;    // the answer comes only after the crash
  int signal;
  bool afterWindow;   // the log, the mutex and the answer exist by then
  const char* frame;  // in the crashing thread's backtrace
  std::size_t minThreads;
  bool relaunched;
};

// Cases print as their names in test listings.
void PrintTo(const StubCase& c, std::ostream* out) { *out << c.name; }

const StubCase kCases[] = {
    {"UiThreadNullWrite", "", true, 0, false, SIGSEGV, true, "RaiseTestCrash", 2, false},
    {"DownloadWorker", "download-worker", false, 0, false, SIGSEGV, true, "taskBusiness", 4, false},
    {"FlowThreadAsksForTheReport", "flow-thread", false, 2, false, SIGSEGV, true, "RunInstallFlow",
     3, true},
    // Switch 2 on the way, but not there yet: a dump, no report run.
    {"BeforeTheUpdateServerAnswered", "", true, 2, true, SIGSEGV, true, "OnInstallClick", 2, false},
    {"AbortAtStartUp", "startup:abort", false, 0, false, SIGABRT, false, "CrashHereIfRequested", 1,
     false},
    {"StackOverflow", "startup:stack-overflow", false, 0, false, SIGSEGV, false,
     "RecurseWithoutEnd", 1, false},
    // A thread of ours has an alternate signal stack of its own.
    {"StackOverflowOnTheFlowThread", "flow-thread:stack-overflow", false, 0, false, SIGSEGV, true,
     "RecurseWithoutEnd", 3, false},
    {"AmongFiftyBusyThreads", "startup:among-50-threads", false, 0, false, SIGSEGV, false,
     "WriteThroughNullPointer", 51, false},
};

std::string UpdateAnswer(const std::string& packageUrl, int reportSwitch) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Downloader>\n"
         "  <Software_name>Brisko</Software_name>\n"
         "  <Software_version>1.0.0.0</Software_version>\n"
         "  <Process_name>brisko</Process_name>\n"
         "  <Download_url>" + packageUrl + "</Download_url>\n"
         "  <Extra_download_url>" + packageUrl + "</Extra_download_url>\n"
         "  <Filesize>1048576</Filesize>\n"
         "  <Downloader_type>1</Downloader_type>\n"
         "  <Downloader_config>" + std::to_string(reportSwitch) + "</Downloader_config>\n"
         "</Downloader>\n";
}

class StubCrash : public ::testing::TestWithParam<StubCase> {
 protected:
  void SetUp() override {
    REQUIRE_TEST_DISPLAY(!sandbox_.display().empty());
    const StubCase& c = GetParam();
    services_.ServeFile("/brisko_setup.exe", std::string(1024 * 1024, 'p'));
    const std::string answer = UpdateAnswer(services_.url("/brisko_setup.exe"), c.reportSwitch);
    services_.Handle("GET", "/queryDownloader",
                     [this, answer, late = c.answerLate](const httplib::Request&, httplib::Response& response) {
                       if (late) test::WaitUntil([this] { return over_.load(); }, 60s, 10ms);
                       response.set_content(answer, "text/xml");
                     });
    // The hidden "-dmp" copy's package goes to stub-server, which keeps it.
    if (c.relaunched) packages_.emplace();
  }
  void TearDown() override { over_ = true; }

  // The stub crashed as the case says, within the limit.
  std::unique_ptr<test::ChildProcess> RunToCrash(const StubCase& c) {
    const std::string id = std::to_string(81000 + getpid() % 1000 * 10 +
                                          static_cast<int>(&c - kCases));
    const fs::path skin = sandbox_.CopySkin("skin", id);
    test::WriteFile(skin / "configure" / "endpoints.xml", EndpointsXml());
    stub_ = sandbox_.MakeStub(skin, "stub");
    test::WriteFile(stub_.parent_path() / "cv_downloader.cfg",
                    std::string("[Settings]\nAutoRun=1\n") + (c.crashTest ? "CrashTest=1\n" : ""));
    std::map<std::string, std::string> env;
    if (*c.hook) env["STUB_TEST_CRASH"] = c.hook;
    auto process = sandbox_.Start(stub_, {}, env, out_.File("stdout.txt"));
    EXPECT_TRUE(process->WaitForExit(kCrashLimit).has_value()) << "the stub did not crash";
    return process;
  }

  // The dump: beside the log, or before there is one a dated name in the
  // temporary folder.
  fs::path Dump(bool afterWindow) const {
    if (afterWindow) {
      // The report run's copy of the log may lie beside it until uploaded.
      for (const fs::path& log : sandbox_.LogFiles()) {
        if (!log.string().ends_with("_copy.log")) return log.string() + ".dmp";
      }
      return {};
    }
    static const std::regex kDated("[0-9]+_1\\.0\\.0\\.1_[0-9]{17}\\.dmp");
    for (const auto& entry : fs::directory_iterator(sandbox_.privateTmp())) {
      if (std::regex_match(entry.path().filename().string(), kDated)) return entry.path();
    }
    return {};
  }

  // Every service at the in-process server, but the diagnostic packages at
  // stub-server when the case has one.
  std::string EndpointsXml() const {
    std::string xml = test::EndpointsXmlAllAt(services_.url(""));
    if (packages_) {
      const std::string ours = "name=\"log_upload\" url=\"" + services_.url("") + "\"";
      xml.replace(xml.find(ours), ours.size(),
                  "name=\"log_upload\" url=\"http://127.0.0.1:" +
                      std::to_string(packages_->port()) + "\"");
    }
    return xml;
  }

  // The package stub-server stored, once its upload has arrived whole.
  std::optional<std::vector<skintest::ZipEntry>> UploadedPackage() const {
    const auto uploaded = [this] {
      for (const Json::Value& line : packages_->Journal()) {
        if (line["path"].asString() == kUploadPath) return true;
      }
      return false;
    };
    if (!test::WaitUntil(uploaded, 30s, 50ms)) {
      ADD_FAILURE() << "the \"-dmp\" copy uploaded nothing";
      return std::nullopt;
    }
    std::optional<std::vector<skintest::ZipEntry>> entries;
    const auto stored = [&] {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(packages_->uploadsDir())) {
        files.push_back(entry.path());
      }
      EXPECT_LE(files.size(), 1u);
      if (files.size() == 1) entries = skintest::ReadZipFile(files[0]);
      return entries.has_value();
    };
    if (!test::WaitUntil(stored, 10s, 50ms)) ADD_FAILURE() << "no readable ZIP was stored";
    return entries;
  }

  test::StubSandbox sandbox_;
  test::FaultHttpServer services_;
  std::optional<test::StubServer> packages_;
  test::TempDir out_;
  fs::path stub_;
  std::atomic<bool> over_{false};
};

TEST_P(StubCrash, WritesADumpThatLldbReadsAndEndsWithTheSignal) {
  const StubCase& c = GetParam();
  const std::unique_ptr<test::ChildProcess> process = RunToCrash(c);
  EXPECT_EQ(process->terminatingSignal(), c.signal);

  const fs::path dump = Dump(c.afterWindow);
  ASSERT_FALSE(dump.empty()) << "no dump below " << sandbox_.tmp();
  ASSERT_TRUE(fs::exists(dump)) << dump;
  EXPECT_LE(fs::file_size(dump), kNormalDumpLimit);

  // The handler's lines reach the log when there is one, standard output always.
  const std::string lines = c.afterWindow ? test::ReadFile(fs::path(dump).replace_extension())
                                          : test::ReadFile(out_.path() / "stdout.txt");
  std::vector<std::string> expected = {" Exception handler entered."};
  if (c.afterWindow) expected.push_back(" Release mutex: 1, 0, 1, 0");
  expected.push_back(" Create dmp file: 1, 0");
  expected.push_back(" Write dmp file: 1, 0");
  if (c.relaunched) expected.push_back(" Start dmp process: 1, 0");
  std::size_t at = 0;
  for (const std::string& line : expected) {
    at = lines.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << " missing or out of order in\n" << lines;
  }
  if (!c.relaunched) {
    EXPECT_EQ(lines.find(" Start dmp process:"), std::string::npos) << lines;
  }

  const std::optional<stubctl::Minidump> read = test::ReadDump(dump);
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->Exception());
  EXPECT_EQ(read->Exception()->signal, static_cast<std::uint32_t>(c.signal));
  EXPECT_GE(read->Threads().size(), c.minThreads);
  for (std::uint32_t stream :
       {minidump::kThreadListStream, minidump::kModuleListStream, minidump::kMemoryListStream,
        minidump::kExceptionStream, minidump::kSystemInfoStream, minidump::kMiscInfoStream,
        minidump::kLinuxCpuInfo, minidump::kLinuxProcStatus, minidump::kLinuxLsbRelease,
        minidump::kLinuxAuxv, minidump::kLinuxMaps}) {
    EXPECT_TRUE(read->HasStream(stream)) << "stream " << std::hex << stream;
  }
  const std::vector<std::uint8_t> buildId = test::BuildIdOfFile(stub_);
  ASSERT_FALSE(buildId.empty());
  bool stubListed = false;
  for (const stubctl::DumpModule& module : read->Modules()) {
    if (module.path == stub_.string()) stubListed = module.buildId == buildId;
  }
  EXPECT_TRUE(stubListed) << "the stub, with its build id, is not among the modules";

  const std::string ownReport = test::CrashReport(dump, stub_);
  EXPECT_TRUE(test::ReportNamesSignal(ownReport, c.signal)) << ownReport;
  const std::string top = test::CrashedThreadTop(ownReport, kTopFrames);
  // Others may be caught running, with no stack pointer known; never this
  // one: its walk goes on past the fault with the stack the dump saved.
  EXPECT_NE(top.find("  #1 "), std::string::npos) << ownReport;
  EXPECT_NE(top.find(c.frame), std::string::npos) << ownReport;

  const std::string report = test::LldbThreadsAndBacktrace(dump, stub_);
  EXPECT_NE(report.find("stop reason = signal " + test::SignalName(c.signal)), std::string::npos) << report;
  EXPECT_NE(report.find(c.frame), std::string::npos) << report;
  EXPECT_GE(test::CountOccurrences(report, "  thread #") + 1, static_cast<int>(c.minThreads)) << report;

  if (!c.relaunched) return;
  const std::optional<std::vector<skintest::ZipEntry>> package = UploadedPackage();
  ASSERT_TRUE(package);
  const std::string log = fs::path(dump).replace_extension().filename().string();
  ASSERT_EQ(skintest::Names(*package), (std::vector<std::string>{log, log + ".dmp"}));
  EXPECT_NE(package->at(0).content.find(" Write dmp file: 1, 0"), std::string::npos)
      << package->at(0).content;
  EXPECT_EQ(package->at(1).content, test::ReadFile(dump));
}

INSTANTIATE_TEST_SUITE_P(Cases, StubCrash, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
