/*
 * Drives the install-flow fixture. SetUp points the registry, the desktop handler and a UI timer
 * at the test, and makes the FaultHttpServer answer the downloader query, the analytics posts and
 * the exception reports. Open must come after ServePackage and before Start: it loads the skin and
 * endpoints, creates the headless window and waits for its query. The Pump helpers then drive the
 * UI loop, and the query helpers read what the server recorded and the log captured. TearDown
 * drains the loop and flushes events before undoing the hooks SetUp and Open installed.
 */
#include "install_flow/install_flow_fixture.h"

#include <atomic>
#include <thread>

#include "config/endpoints.h"
#include "download/CDownLoadImpl.h"
#include "download/error_code.h"
#include "fixtures/endpoints_xml.h"
#include "hash/md5.h"
#include "install_flow/test_skin.h"
#include "platform/registry_store.h"
#include "platform/shell_open.h"
#include "platform/utf8.h"
#include "telemetry/SingleUserLog.h"
#include "ui/message_loop.h"
#include "ui/paint_manager.h"
#include "ui/resources.h"
#include "ui/ui_tasks.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace flowtest {

namespace {

constexpr char kErrorReportPath[] = "/api/exception/send";

// Each field becomes one element in map key order, e.g. {{"Md5","ab"}} gives
// "...<Downloader><Md5>ab</Md5></Downloader>"; text goes in as written, so entity text such as
// "&quot;" reaches the parser unchanged.
std::string AnswerXml(const std::map<std::string, std::string>& fields) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Downloader>";
  for (const auto& [name, text] : fields) xml += "<" + name + ">" + text + "</" + name + ">";
  return xml + "</Downloader>";
}

// Assumes the XML ends exactly with "</Endpoints>": the anchor is inserted just before that
// closing tag.
std::string WithSigningAnchor(std::string endpointsXml) {
  const std::string end = "</Endpoints>";
  endpointsXml.insert(endpointsXml.size() - end.size(),
                      "<SigningAnchor>" + SigningAnchorPem() + "</SigningAnchor>");
  return endpointsXml;
}

}  // namespace

void InstallFlowTest::SetUp() {
  // The counter lives for the whole process, so the third test gets "/flow3/brisko_setup.exe" and
  // no two tests share a package URL.
  static std::atomic<int> tests = 0;
  packagePath_ = "/flow" + std::to_string(++tests) + "/brisko_setup.exe";
  platform::RegistryStore::SetRootForTesting(platform::FromUtf8(tmp_.File("registry")));
  // Answers whatever message box is showing, from inside that box's modal loop.
  boxTimer_ = ui::AddUiTimer(1, [this] { AnswerShowingBox(); });
  // Records each URI and reports success instead of opening anything.
  platform::SetDefaultHandlerForTesting([this](const std::wstring& uri) {
    desktopOpened_.push_back(uri);
    return true;
  });

  // Md5 and Filesize are added to this answer by ServePackage.
  answer_ = {{"Software_name", "Brisko"},
             {"Software_version", kVersion},
             {"Process_name", kProcessName},
             {"Download_url", PackageUrl()},
             {"Extra_download_url", PackageUrl()},
             {"Downloader_type", "1"},
             {"Downloader_config", "0"}};
  labels_ = {{"Process_name", kProcessName}};
  server_.Handle("GET", "/queryDownloader",
                 [this](const httplib::Request&, httplib::Response& response) {
                   // Post-decrement with short-circuit: with queriesRefused_ at 2, the first two
                   // queries get 404 (2>0, 1>0) and the third is answered (0>0 is false); an empty
                   // answer_ always gives 404 without touching the count.
                   if (answer_.empty() || queriesRefused_-- > 0) {
                     response.status = 404;
                   } else {
                     response.set_content(AnswerXml(answer_), "text/xml");
                   }
                 });
  // Analytics hits are accepted so EventsWith can count them among the recorded requests.
  server_.Handle("POST", "/g/collect", [](const httplib::Request&, httplib::Response& response) {
    response.status = 204;
  });
  server_.Handle("POST", "/collect", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  server_.Handle("POST", kErrorReportPath,
                 [](const httplib::Request&, httplib::Response& response) {
                   response.set_content("received", "text/plain");
                 });
}

// Runs inside the box's modal loop: the box is answered as a user clicks.
// One already answered is on its way out until its loop returns.
void InstallFlowTest::AnswerShowingBox() {
  // A box already answered stays Showing until its loop returns; the IsWindow check keeps it from
  // being recorded and clicked twice.
  MessageBoxWnd* box = MessageBoxWnd::Showing();
  if (!box || !box->IsWindow()) return;
  boxes_.push_back(box->type());
  ui::PaintManager& pm = box->GetPaintManager();
  // kResultYes clicks the Yes button; any other answer closes the box.
  ui::Control* button =
      pm.FindControl(boxAnswer_ == MessageBoxWnd::kResultYes ? L"btn_yes" : L"closebtn");
  ASSERT_TRUE(button);
  const ui::Rect pos = button->GetPos();
  // A press and release at the button's centre, as a user's click.
  pm.OnMouseDown((pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2);
  pm.OnMouseUp((pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2);
}

void InstallFlowTest::TearDown() {
  // Only a window created by Open has a loop to drain.
  if (windowCreated_) {
    if (window_.IsWindow()) window_.Close();
    // The window's end asked the loop to quit; nothing else takes that.
    ui::RunMessageLoop();
  }
  // Runs even without a window, so no flow thread outlives the test.
  window_.WaitForAllThreadExit();
  // This test's events go to this test's server, not to the next one's or
  // to the real services.
  FlushEvents();
  ui::RemoveUiTimer(boxTimer_);
  platform::SetDefaultHandlerForTesting(nullptr);
  ResetEndpoints();
  platform::RegistryStore::SetRootForTesting(L"");
  ui::SetResourcePackage(nullptr);
}

// MD5 and size come from the same bytes that are served, so a download that arrives whole passes
// the check; faults apply only to how the server sends it.
void InstallFlowTest::ServePackage(const std::string& bytes, test::FileFaults faults) {
  server_.ServeFile(packagePath_, bytes, std::move(faults));
  answer_["Md5"] = hash::Md5Hex(bytes);
  answer_["Filesize"] = std::to_string(bytes.size());
}

// The first loop writes $0 and each argument one per line; the second keeps the last /DIR= value;
// the product it writes records "launched" in LaunchedFile; `more` runs last, then the script
// exits with 0.
std::string InstallFlowTest::InstallerScript(const std::string& more) const {
  return "#!/bin/sh\n"
         "# The flow tests' stand-in for the product's installer.\n"
         "for word in \"$0\" \"$@\"; do printf '%s\\n' \"$word\"; done > '" +
         ArgsFile().string() +
         "'\n"
         "for word in \"$@\"; do case \"$word\" in /DIR=*) dir=${word#/DIR=} ;; esac; done\n"
         "product=\"$dir/" +
         kProcessName +
         "\"\n"
         "mkdir -p \"$dir\" &&\n"
         "  printf '#!/bin/sh\\necho launched > \"%s\"\\n' '" +
         LaunchedFile().string() +
         "' > \"$product\" &&\n"
         "  chmod +x \"$product\"\n" +
         more + "\nexit 0\n";
}

void InstallFlowTest::Open() {
  ASSERT_TRUE(UseSkinWithLabels(labels_));
  std::string error;
  ASSERT_TRUE(LoadEndpointsXml(WithSigningAnchor(test::EndpointsXmlAllAt(server_.url(""))), &error))
      << error;
  // With ticksPerMs_ at 0 no TickingClock is made.
  if (ticksPerMs_ > 0) clock_.emplace(facts_, ticksPerMs_);
  ASSERT_TRUE(window_.CreateHeadless());
  windowCreated_ = true;
  // The window's query runs on a thread; waiting for all threads guarantees the answer has
  // arrived.
  window_.WaitForAllThreadExit();  // the background query has its answer
  ui::Control* pathEdit = window_.GetPaintManager().FindControl(L"install_file_path_edit");
  ASSERT_TRUE(pathEdit);
  pathEdit->SetText(platform::FromUtf8(InstallDirectory().string()));
  // Flushed first, then cleared, so events and requests from opening the window do not count
  // against the attempt.
  FlushEvents();
  server_.ClearRequests();
  log_.Clear();
}

bool InstallFlowTest::DownloadEarlier() {
  std::wstring workDirectory;
  std::string cdnInfo;
  // Short-circuits: no download is tried when the work directory cannot be made.
  return window_.MakeWorkDirectory(workDirectory) &&
         CDownLoadImpl::SuperDownloadFile(platform::FromUtf8(PackageUrl()),
                                          platform::FromUtf8(PackageFile().string()), cdnInfo,
                                          0) == kDownloadOk;
}

bool InstallFlowTest::Start() { return window_.BeginInstallTask() == 0; }

bool InstallFlowTest::PumpUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
  // done is checked before the deadline, so a condition already true returns at once without
  // pumping.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ui::PumpPendingMessages();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

bool InstallFlowTest::PumpUntilReceived(unsigned msg) {
  return PumpUntil([&] { return Received(msg); });
}

bool InstallFlowTest::Received(unsigned msg) const {
  for (const FlowMessage& message : window_.flowMessages()) {
    if (message.msg == msg) return true;
  }
  return false;
}

std::vector<unsigned> InstallFlowTest::MessageNumbers() const {
  std::vector<unsigned> numbers;
  for (const FlowMessage& message : window_.flowMessages()) numbers.push_back(message.msg);
  return numbers;
}

void InstallFlowTest::FlushEvents() {
  static std::atomic<int> markers = 0;
  // The counter is process-wide, so each flush waits for a marker label no earlier flush used.
  const std::string label = "flowmarker" + std::to_string(++markers);
  CSingleUserLog::GetInstance().AddUserLog("Other", "FlowTestMarker", label.c_str());
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // The trailing "&" keeps "flowmarker1" from matching "flowmarker12".
  while (EventsWith("ep.cv_label=" + label + "&") == 0) {
    // ASSERT returns from this void function, failing the test after 30 s without the marker.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the event log sent nothing";
    std::this_thread::sleep_for(10ms);
  }
}

std::size_t InstallFlowTest::EventsWith(const std::string& text) const {
  std::size_t count = 0;
  for (const test::RecordedRequest& request : server_.requests()) {
    if (request.path == "/g/collect" && request.query.find(text) != std::string::npos) ++count;
  }
  return count;
}

std::size_t InstallFlowTest::FlowErrors(const std::string& code) const {
  // The trailing "&" makes the code match whole, so "DL01" does not count "DL016".
  return EventsWith("ep.cv_action=FlowError&ep.cv_label=" + code + "&");
}

std::map<std::string, std::size_t> InstallFlowTest::FlowErrorCounts() const {
  const std::string head = "ep.cv_action=FlowError&ep.cv_label=";
  std::map<std::string, std::size_t> counts;
  for (const test::RecordedRequest& request : server_.requests()) {
    const std::size_t at = request.query.find(head);
    if (request.path != "/g/collect" || at == std::string::npos) continue;
    const std::size_t start = at + head.size();
    // Takes the text up to the next "&", or to the end when there is none, e.g.
    // "...ep.cv_label=DL016&x" counts "DL016".
    ++counts[request.query.substr(start, request.query.find('&', start) - start)];
  }
  return counts;
}

std::vector<std::string> InstallFlowTest::ErrorReports() const {
  std::vector<std::string> bodies;
  for (const test::RecordedRequest& request : server_.requests()) {
    if (request.path == kErrorReportPath) bodies.push_back(request.body);
  }
  return bodies;
}

std::size_t InstallFlowTest::RangeRequests() const {
  std::size_t count = 0;
  for (const test::RecordedRequest& request : server_.requests()) {
    // Only requests for this test's package path that carry a range header are counted.
    if (request.path == packagePath_ && request.headers.count("range")) ++count;
  }
  return count;
}

std::vector<std::string> InstallFlowTest::LogLinesStartingWith(const std::string& head) const {
  std::vector<std::string> found;
  for (const std::string& line : log_.lines()) {
    if (line.starts_with(head)) found.push_back(line);
  }
  return found;
}

bool InstallFlowTest::Logged(const std::string& line) const {
  for (const std::string& logged : log_.lines()) {
    if (logged == line) return true;
  }
  return false;
}

std::string InstallFlowTest::ExpectedReport(const std::string& exceptionCode) {
  // The query URL is read from the window's configuration, so the expected report follows the
  // endpoints loaded in Open.
  return "pid=180&type=2&exception_code=" + exceptionCode +
         "&other=" + window_.configure()->queryUrl + "," + PackageUrl();
}

}  // namespace flowtest
