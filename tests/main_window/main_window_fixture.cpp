/*
 * Implements the fixture's setup, teardown and helpers. SetUp fakes the registry, /proc, the URL
 * handler, the folder chooser and the mount points, points the endpoints at the shared server,
 * creates the headless window with a record whose attempts reach no network, and starts a timer
 * that answers message boxes from the queue. TearDown closes the window, waits for its threads and
 * then undoes the fakes. The helpers drive controls by name, pump the UI loop until posted work is
 * done, and read the events the shared server recorded, flushing with markers so that everything
 * queued earlier has arrived.
 */
#include "main_window/main_window_fixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "Common/message_box_wnd.h"
#include "config/endpoints.h"
#include "fixtures/endpoints_xml.h"
#include "platform/process_list.h"
#include "platform/registry_store.h"
#include "platform/shell_open.h"
#include "platform/utf8.h"
#include "startup/shipped_skin.h"
#include "telemetry/SingleUserLog.h"
#include "ui/folder_chooser.h"
#include "ui/message_loop.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/resources.h"
#include "ui/tab_layout.h"
#include "ui/ui_tasks.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The directive the install label's template carries for the percentage. SetUp requires it, and
// LabelFor replaces it, so "%0.f%%" with 85 becomes "85%".
constexpr wchar_t kPercentDirective[] = L"%0.f%%";

// A destroyed main window asks the loop to quit; the request would end the
// next test's modal loops at once.
void ForgetQuitRequest() {
  ui::PostQuitMessage(0);
  ui::RunMessageLoop();
}

// Turns each "%XX" into the byte with that hex value: "a%20b" gives "a b". A '%' with fewer than
// two characters after it is kept as it stands, and '+' is not turned into a space.
std::string PercentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// Walks the '&'-separated pairs and returns the decoded value of the first pair that begins with
// exactly "key=". With "a=1&ep.cv_action=x%20y" and the key "ep.cv_action" it returns "x y". It
// returns an empty string when no pair matches. The last pair has no '&', so find gives npos and
// min clamps the end to the size.
std::string QueryValue(const std::string& query, const std::string& key) {
  const std::string start = key + "=";
  std::size_t at = 0;
  while (at < query.size()) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    if (query.compare(at, start.size(), start) == 0) {
      return PercentDecoded(query.substr(at + start.size(), end - at - start.size()));
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

void MainWindowHandlers::SetUp() {
  ASSERT_TRUE(UseShippedSkin());
  // Runs before the window is created, so a quit left by an earlier test's window cannot end this
  // test's loops.
  ForgetQuitRequest();
  platform::RegistryStore::SetRootForTesting(tmp_.wpath() + L"/registry");
  fs::create_directories(tmp_.path() / "proc");
  platform::SetProcRootForTesting(tmp_.wpath() + L"/proc");
  // The handler can be called off the UI thread, so the URI is recorded under the lock that Opened
  // also takes.
  platform::SetDefaultHandlerForTesting([this](const std::wstring& uri) {
    const std::lock_guard<std::mutex> guard(openedLock_);
    opened_.push_back(uri);
    return true;
  });
  ui::SetFolderChooserForTesting(
      [this](ui::WindowBase*, const std::wstring& title, const std::wstring& initial) {
        chooserTitle_ = title;
        chooserInitial_ = initial;
        return chooserAnswer_;
      });
  const std::wstring temp = tmp_.wpath();
  // Paths below the temporary folder are on kTempMount, other absolute paths are on kOtherMount,
  // and relative paths are on no mount. DriveFacts then gives the free space for each mount.
  facts_.mountPointOf = [temp](const std::wstring& path) -> std::wstring {
    if (path.starts_with(temp)) return kTempMount;
    return path.starts_with(L"/") ? kOtherMount : L"";
  };

  std::string error;
  ASSERT_TRUE(LoadEndpointsXml(EndpointsXmlAllAt(server_.url("")), &error)) << error;

  ASSERT_TRUE(window_.CreateHeadless());
  // Lets the threads that creation started finish before the record is changed below.
  window_.WaitForAllThreadExit();
  // A loaded record without sources: an attempt's flow ends at once with
  // WM_DOWNLOAD_FAILED 14 and reaches no network.
  window_.configure()->loadState = 2;
  window_.configure()->downloadUrls.clear();
  // Captured in the window's starting language. LabelFor builds the expected label texts from it.
  labelTemplate_ = LabelText();
  ASSERT_NE(labelTemplate_.find(kPercentDirective), std::wstring::npos);
  // Never the real Program Files folder.
  apps_ = tmp_.wpath() + L"/apps";
  SetPathEdit(apps_);

  // The timer also fires inside a box's modal loop, and that is where boxes get answered.
  boxTimer_ = ui::AddUiTimer(1, [this] { AnswerShowingBox(); });
}

// The update server has no answer (404): the record stays the embedded one.
FaultHttpServer& MainWindowHandlers::SharedServer() {
  static FaultHttpServer server;
  // The lambda runs once per program, so the routes are registered only once. GA4 hits get 204 and
  // funnel posts get "{}".
  static const bool routed = [] {
    server.Handle("POST", "/g/collect", [](const httplib::Request&, httplib::Response& response) {
      response.status = 204;
    });
    server.Handle("POST", "/collect", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{}", "application/json");
    });
    return true;
  }();
  static_cast<void>(routed);
  return server;
}

void MainWindowHandlers::TearDown() {
  // The window is closed and its threads are joined before the box timer goes, so a box opened
  // while closing can still be answered.
  if (window_.IsWindow()) window_.Close();
  window_.WaitForAllThreadExit();
  ui::RemoveUiTimer(boxTimer_);
  // Swallows the quit that the destroyed window asked for.
  ForgetQuitRequest();
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " box answers left over";
  ui::SetFolderChooserForTesting({});
  platform::SetDefaultHandlerForTesting({});
  platform::SetProcRootForTesting(L"");
  platform::RegistryStore::SetRootForTesting(L"");
  ui::SetResourcePackage(nullptr);
}

ui::Control* MainWindowHandlers::Find(const wchar_t* name) {
  ui::Control* control = window_.GetPaintManager().FindControl(name);
  EXPECT_TRUE(control) << platform::ToUtf8(name);
  return control;
}

int MainWindowHandlers::Bar() { return ui::As<ui::Progress>(Find(L"install_progress"))->GetValue(); }

std::wstring MainWindowHandlers::LabelText() { return Find(L"install_label")->GetText(); }

// With a template "Installing %0.f%%" and 85 this gives "Installing 85%". It relies on SetUp
// having found the directive.
std::wstring MainWindowHandlers::LabelFor(int percent) const {
  std::wstring text = labelTemplate_;
  const std::size_t at = text.find(kPercentDirective);
  return text.replace(at, std::wstring(kPercentDirective).size(), std::to_wstring(percent) + L"%");
}

int MainWindowHandlers::Page(const wchar_t* tabLayout) {
  return ui::As<ui::TabLayout>(Find(tabLayout))->GetCurSel();
}

int MainWindowHandlers::WindowHeight() {
  const ui::Rect rect = window_.GetWindowRect();
  return rect.bottom - rect.top;
}

bool MainWindowHandlers::Visible(const wchar_t* name) { return Find(name)->IsVisible(); }

void MainWindowHandlers::SetPathEdit(const std::wstring& text) {
  Find(L"install_file_path_edit")->SetText(text);
}

std::wstring MainWindowHandlers::PathEdit() { return Find(L"install_file_path_edit")->GetText(); }

void MainWindowHandlers::Click(ui::WindowBase& window, const wchar_t* name) {
  ui::PaintManager& pm = window.GetPaintManager();
  ui::Control* control = pm.FindControl(name);
  ASSERT_TRUE(control) << platform::ToUtf8(name);
  const ui::Rect pos = control->GetPos();
  // A control at (10,20)-(110,60) is clicked at (60,40). The press and release fall on the same
  // point, so they count as one click.
  const int x = (pos.left + pos.right) / 2;
  const int y = (pos.top + pos.bottom) / 2;
  pm.OnMouseDown(x, y);
  pm.OnMouseUp(x, y);
}

void MainWindowHandlers::Link(const wchar_t* name) {
  // Sends the notification straight to the control, with no mouse events.
  window_.GetPaintManager().SendNotify(Find(name), "link");
}

void MainWindowHandlers::Deliver(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  ASSERT_TRUE(window_.PostMessage(msg, wparam, lparam));
  bool delivered = false;
  // The task is queued after the message, so once it has run, a loop that handles posts in order
  // has handled the message too.
  ui::PostUiTask([&delivered] { delivered = true; });
  ASSERT_TRUE(PumpUntil([&delivered] { return delivered; }));
}

bool MainWindowHandlers::PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // `done` is tested before every pump, so a condition that already holds returns true without
  // pumping.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ui::PumpPendingMessages();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

void MainWindowHandlers::AnswerBoxes(std::vector<BoxAnswer> answers) {
  for (BoxAnswer& answer : answers) answers_.push_back(std::move(answer));
}

std::vector<int> MainWindowHandlers::TakeBoxes() { return std::exchange(boxes_, {}); }

// Runs inside the box's modal loop. A box already answered is on its way
// out until its loop returns.
void MainWindowHandlers::AnswerShowingBox() {
  MessageBoxWnd* box = MessageBoxWnd::Showing();
  // A box that is already closed but still inside its loop is skipped, so it is not recorded
  // twice.
  if (!box || !box->IsWindow()) return;
  // Every box is recorded, including an unexpected one, so TakeBoxes shows it.
  boxes_.push_back(box->type());
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected message box of type " << box->type();
    // Closing the box lets its modal loop return, so the test goes on instead of hanging.
    box->Close(MessageBoxWnd::kResultNo);
    return;
  }
  const BoxAnswer answer = std::move(answers_.front());
  answers_.pop_front();
  // whileOpen may close the box itself, and in that case no button is clicked.
  if (answer.whileOpen) answer.whileOpen();
  if (box->IsWindow()) Click(*box, answer.button);
  EXPECT_FALSE(box->IsWindow()) << platform::ToUtf8(answer.button) << " did not close box "
                                << box->type();
}

void MainWindowHandlers::AddProcess(int pid, const std::string& comm, const std::string& exe) {
  const std::string dir = "proc/" + std::to_string(pid);
  // The trailing newline matches how the kernel writes comm.
  tmp_.Write(dir + "/comm", comm + "\n");
  if (!exe.empty()) fs::create_symlink(exe, tmp_.path() / dir / "exe");
}

// The sender keeps each queue's order: once markers queued now have
// arrived, so has everything queued before them.
void MainWindowHandlers::Flush() {
  // The counter makes each marker unique, so an earlier flush's marker cannot satisfy this one.
  const std::string marker = "HandlersFlush" + std::to_string(++flushes_);
  CSingleUserLog::GetInstance().AddUserLog("Other", marker.c_str(), "");
  CSingleUserLog::GetInstance().AddUserLog_funnelEx("Other", marker, "", "");
  const auto arrived = [this, &marker] {
    bool ga4 = false;
    bool funnel = false;
    for (const RecordedRequest& request : server_.requests()) {
      // The GA4 marker is found in the query's action, and the funnel marker in a /collect body.
      // Both must have arrived.
      ga4 = ga4 || QueryValue(request.query, "ep.cv_action") == marker;
      funnel = funnel || (request.path == "/collect" && request.body.find(marker) != std::string::npos);
    }
    return ga4 && funnel;
  };
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!arrived()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the event log did not deliver " << marker;
      // After 30 seconds the test fails but goes on with whatever has arrived.
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
}

void MainWindowHandlers::ClearEvents() {
  // Flushing first means events queued before this call cannot arrive after the clear and be
  // counted later.
  Flush();
  server_.ClearRequests();
}

std::vector<Ga4Event> MainWindowHandlers::Events() {
  Flush();
  return Arrived();
}

std::vector<Ga4Event> MainWindowHandlers::Arrived() const {
  std::vector<Ga4Event> events;
  for (const RecordedRequest& request : server_.requests()) {
    if (request.path != "/g/collect") continue;
    Ga4Event event{QueryValue(request.query, "ep.cv_category"),
                   QueryValue(request.query, "ep.cv_action"), QueryValue(request.query, "ep.cv_label")};
    // Flush markers are the fixture's own and are never returned.
    if (event.action.starts_with("HandlersFlush")) continue;
    events.push_back(std::move(event));
  }
  return events;
}

std::size_t MainWindowHandlers::CountEvents(const std::vector<Ga4Event>& events,
                                            const std::string& action, const char* label) const {
  std::size_t count = 0;
  for (const Ga4Event& event : events) {
    // A null label matches any label.
    if (event.action == action && (!label || event.label == label)) ++count;
  }
  return count;
}

std::vector<std::string> MainWindowHandlers::FunnelBodies() const {
  std::vector<std::string> bodies;
  for (const RecordedRequest& request : server_.requests()) {
    if (request.path == "/collect") bodies.push_back(request.body);
  }
  return bodies;
}

bool MainWindowHandlers::Logged(const std::string& line) const {
  for (const std::string& logged : log_.lines()) {
    if (logged == line) return true;
  }
  return false;
}

std::vector<std::wstring> MainWindowHandlers::Opened() {
  const std::lock_guard<std::mutex> guard(openedLock_);
  return opened_;
}

void MainWindowHandlers::ShowProgressPage() {
  // Only the checks and the page switch run here; no flow thread is started.
  ASSERT_TRUE(window_.PrepareInstallEnvironment());
  ASSERT_EQ(Page(L"main_tablayout"), 1);
}

}  // namespace test
