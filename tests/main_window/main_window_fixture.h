#pragma once
// A headless main window on the shipped skin whose handlers the tests drive
// directly, with every outside service faked: one FaultHttpServer as the
// update server and the event collectors, free space per mount point, /proc,
// the registry store, the desktop's URL handler and the folder chooser.
// Message boxes the handlers open are answered from a queue, each by a
// mouse click on one of its buttons; a box nobody expected fails the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Common/install_ui_mainwnd.h"
#include "Common/slide_show.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/log_capture.h"
#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "platform/fake_system_facts.h"
#include "ui/messages.h"

// The main window with the desktop's close request and keys callable.
class HandlerWindow : public InstallUIMainWnd {
 public:
  using InstallUIMainWnd::InstallUIMainWnd;
  using InstallUIMainWnd::OnDesktopCloseRequest;
  // A key as the window's host delivers it.
  void PressKey(unsigned key) {
    bool handled = false;
    HandleMessage(ui::WM_KEYDOWN, key, 0, handled);
  }
};

// The state the install flow writes and the window keeps to itself.
class MainWindowTestPeer {
 public:
  explicit MainWindowTestPeer(InstallUIMainWnd& window) : window_(window) {}
  void SetMd5PhaseDone(int done) { window_.md5PhaseDone_ = done; }
  void SetInstallerDone(bool done) { window_.installerDone_ = done; }
  void SetAdviceUrl(const std::wstring& url) { window_.adviceUrl_ = url; }
  bool retry() const { return window_.retry_; }
  int closeMessageType() const { return window_.closeMessageType_; }
  bool flowRunning() const { return window_.flowRunning_; }
  const std::wstring& defaultInstallPath() const { return window_.defaultInstallPath_; }
  // The slide show as if the skin had `count` slides.
  void SetSlideCount(int count) { window_.slideCount_ = count; }
  int slideCount() const { return window_.slideCount_; }
  void SetSoftwareId(int id) { window_.configure_->Software_id = id; }
  void StartSlideShow() { window_.StartSlideShow(); }
  void SlideTransition(int from, int to) { window_.SlideTransition(from, to); }
  int currentSlide() const { return window_.currentSlide_; }
  const SlideShow* slideShow() const { return window_.slideShow_.get(); }
  void SetGifDuration(int seconds) { window_.gifDuration_ = seconds; }
  std::wstring installPath() { return window_.GetInstallPath(); }

 private:
  InstallUIMainWnd& window_;
};

namespace test {

// Free space by mount point; other mount points have `freeDiskSpace`.
class DriveFacts : public platform::FakeSystemFacts {
 public:
  std::map<std::wstring, std::int64_t> freeByMount;
  std::int64_t FreeDiskSpace(const std::wstring& mount) override {
    const auto it = freeByMount.find(mount);
    return it == freeByMount.end() ? freeDiskSpace.load() : it->second;
  }
};

struct Ga4Event {
  std::string category;
  std::string action;
  std::string label;
};

// A button of the message box, and what to do while the box is open,
// before it is pressed.
struct BoxAnswer {
  const wchar_t* button;  // L"btn_yes", L"btn_no" or L"closebtn"
  std::function<void()> whileOpen = {};
};

class MainWindowHandlers : public ::testing::Test {
 protected:
  static constexpr wchar_t kTempMount[] = L"/mnt/temp";
  static constexpr wchar_t kOtherMount[] = L"/mnt/other";

  void SetUp() override;
  void TearDown() override;

  ui::Control* Find(const wchar_t* name);
  int Bar();
  std::wstring LabelText();
  // The install label's text for `percent`, from the language's template.
  std::wstring LabelFor(int percent) const;
  int Page(const wchar_t* tabLayout);
  int WindowHeight();
  bool Visible(const wchar_t* name);
  void SetPathEdit(const std::wstring& text);
  std::wstring PathEdit();

  // A mouse click on the middle of the control, as the host delivers it.
  static void Click(ui::WindowBase& window, const wchar_t* name);
  void Click(const wchar_t* name) { Click(window_, name); }
  void Link(const wchar_t* name);
  // Posts a flow message and lets the UI thread handle it.
  void Deliver(unsigned msg, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
  // Pumps the UI loop until `done` holds; false after ten seconds.
  static bool PumpUntil(const std::function<bool()>& done);

  // Answers the next boxes, in order.
  void AnswerBoxes(std::vector<BoxAnswer> answers);
  // The types of the boxes shown so far, in order; clears the record.
  std::vector<int> TakeBoxes();

  // A process in the fake /proc: its kernel name and, unless empty, the
  // target of its exe link.
  void AddProcess(int pid, const std::string& comm, const std::string& exe);

  // Forgets the events sent so far, once they have arrived.
  void ClearEvents();
  // The GA4 events that arrived since ClearEvents, waiting for everything
  // queued before this call.
  std::vector<Ga4Event> Events();
  // Those that have arrived already: the events sent at once.
  std::vector<Ga4Event> Arrived() const;
  // Those of `action`, with `label` unless null.
  std::size_t CountEvents(const std::vector<Ga4Event>& events, const std::string& action,
                          const char* label = nullptr) const;
  // The funnel bodies that arrived since ClearEvents (call Events() first).
  std::vector<std::string> FunnelBodies() const;

  bool Logged(const std::string& line) const;
  std::vector<std::wstring> Opened();

  // Starts an attempt's display without a flow thread: the checks pass and
  // the window shows the progress page.
  void ShowProgressPage();

  TempDir tmp_;
  ScopedEnv tmpdir_{"TMPDIR", tmp_.str()};
  ScopedEnv home_{"HOME", tmp_.str()};
  ScopedEnv config_{"XDG_CONFIG_HOME", tmp_.File("config")};
  DriveFacts facts_;
  platform::FakeSystemFacts::Installed installed_{facts_};
  // One server for the whole program: events a window queued reach it
  // even after its test, so nothing waits on a dead address at exit.
  FaultHttpServer& server_ = SharedServer();
  LogCapture log_;
  std::wstring apps_;  // the path edit's text at the start: a folder below tmp_
  std::wstring labelTemplate_;
  std::optional<std::wstring> chooserAnswer_;
  std::wstring chooserInitial_;
  std::wstring chooserTitle_;
  HandlerWindow window_{L"CV_UI_Frame_handlers_" + std::to_wstring(::getpid())};
  MainWindowTestPeer peer_{window_};

 private:
  static FaultHttpServer& SharedServer();
  void AnswerShowingBox();
  void Flush();

  unsigned boxTimer_ = 0;
  std::deque<BoxAnswer> answers_;
  std::vector<int> boxes_;
  std::mutex openedLock_;
  std::vector<std::wstring> opened_;
  int flushes_ = 0;
};

}  // namespace test
