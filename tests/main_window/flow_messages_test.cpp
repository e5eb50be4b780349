// What each of the flow's terminal messages leaves on the window, the
// package deletion the verification boxes ask for, and "Try again".
#include <algorithm>
#include <filesystem>

#include "Common/install_messages.h"
#include "Common/msg_type.h"
#include "Common/window_timers.h"
#include "main_window/main_window_fixture.h"
#include "platform/registry_store.h"
#include "platform/utf8.h"
#include "Common/language_file.h"
#include "ui/combo.h"
#include "ui/gtk/accessible_info.h"
#include "ui/markup.h"
#include "ui/messages.h"

namespace {

namespace fs = std::filesystem;
using test::MainWindowHandlers;

// Reads the RequestTooMuchTimes value under the product's uninstall key in the local-machine
// store; an empty optional means the value is absent, which the download-failure checks below
// expect for every wparam but 11.
std::optional<std::wstring> RequestCounter() {
  return platform::RegistryStore::ReadString(
      platform::RegistryHive::LocalMachine,
      L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brisko", L"RequestTooMuchTimes");
}

// One terminal message of the flow, with the message boxes it must raise in order, whether it
// shows the failure page, and whether it leaves the close button enabled.
struct TerminalCase {
  const char* name;
  unsigned msg;
  std::uintptr_t wparam;
  // Each entry gets one queued "Yes" answer; an empty vector means the message must raise no box
  // at all.
  std::vector<int> boxes;
  bool failurePage;
  // The close button is disabled before delivery, so this flag checks whether the handler enables
  // it again; only the hung-installer case leaves it disabled.
  bool enablesClose;
};

// Gives gtest the case's name for its failure output instead of a byte dump of the struct.
void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }

class TerminalMessage : public MainWindowHandlers,
                        public testing::WithParamInterface<TerminalCase> {};

TEST_P(TerminalMessage, EndsTheAttemptOnItsPage) {
  const TerminalCase& c = GetParam();
  // The bar at 86, a running verify timer and a disabled close button form a known starting state,
  // so each check below sees only what the handler itself changed.
  ShowProgressPage();
  window_.SetProgress(86);
  // At 60000 ms the timer cannot fire during the test; a later KillTimer returning false therefore
  // means the handler already stopped it.
  ASSERT_TRUE(window_.SetTimer(TIMER_VERIFYPROGRESS_ID, 60000));
  Find(L"closebtn")->SetEnabled(false);
  ClearEvents();
  for (std::size_t i = 0; i < c.boxes.size(); ++i) {
    // The callback runs while the box is shown, which lets case 11 check that the counter is
    // already "1" before the user answers.
    AnswerBoxes({{L"btn_yes", [&c] {
                    // The counter is raised before the user hears of the time-out.
                    if (c.wparam == 11) {
                      EXPECT_EQ(RequestCounter(), L"1");
                    }
                  }}});
  }

  Deliver(c.msg, c.wparam);
  EXPECT_EQ(TakeBoxes(), c.boxes);
  EXPECT_EQ(Page(L"main_tablayout"), 0);
  EXPECT_EQ(Page(L"page_layout"), 1);
  EXPECT_EQ(peer_.closeMessageType(), 1) << "closing must not ask any more";
  EXPECT_EQ(Find(L"closebtn")->IsEnabled(), c.enablesClose);
  EXPECT_TRUE(Visible(L"start_app"));
  EXPECT_TRUE(Find(L"start_app")->IsEnabled());
  // An installed product is told, with where to start it later; a package
  // that is not installed leaves the shortcut hint as it was.
  EXPECT_EQ(Visible(L"finish_label"), c.msg == WM_INSTALL_FINISHED);
  // The shortcut hint shows after both a finished install and a kept package, though only a
  // finished install shows the success label.
  EXPECT_EQ(Visible(L"text_startshortcut"), c.msg == WM_PACKAGE_READY || c.msg == WM_INSTALL_FINISHED);
  for (const wchar_t* failure : {L"text_fail_retry", L"text_fail_advice", L"img_warning"}) {
    EXPECT_EQ(Visible(failure), c.failurePage) << platform::ToUtf8(failure);
  }
  EXPECT_EQ(Find(L"start_app")->GetText(), c.failurePage ? L"Try again" : L"Start");
  if (c.failurePage) {
    // The bar stays at 86: a failure neither fills nor resets it.
    EXPECT_FALSE(window_.KillTimer(TIMER_VERIFYPROGRESS_ID)) << "the bar crept on behind the failure";
    EXPECT_EQ(Bar(), 86);
  }
  if (c.msg == WM_DOWNLOAD_FAILED) {
    EXPECT_EQ(CountEvents(Events(), "8.DownFail", "First"), 1u);
    EXPECT_EQ(RequestCounter(), c.wparam == 11 ? std::optional<std::wstring>(L"1") : std::nullopt);
  }
}

// The generator names each instance after its case, e.g.
// Flow/TerminalMessage.EndsTheAttemptOnItsPage/NoNetwork.
INSTANTIATE_TEST_SUITE_P(
    Flow, TerminalMessage,
    testing::Values(
        TerminalCase{"NoNetwork", WM_DOWNLOAD_FAILED, 9, {MsgInternetFail}, true, true},
        TerminalCase{"Stalled", WM_DOWNLOAD_FAILED, 10, {MsgInternetTimeout}, true, true},
        TerminalCase{"CdnFailed", WM_DOWNLOAD_FAILED, 11, {MsgInternetTimeout}, true, true},
        TerminalCase{"NoUrl", WM_DOWNLOAD_FAILED, 14, {MsgUrlFail}, true, true},
        TerminalCase{"Other", WM_DOWNLOAD_FAILED, 0, {MsgUrlFail}, true, true},
        TerminalCase{"BadPackage", WM_VERIFY_FAILED, 0, {MsgMD5Fail}, true, true},
        TerminalCase{"InstallerHangs", WM_INSTALL_TIMEOUT, 0, {MsgInstallRunTimeOut}, true, false},
        TerminalCase{"Installed", WM_INSTALL_FINISHED, 0, {}, false, true},
        TerminalCase{"PackageKept", WM_PACKAGE_READY, 0, {}, false, true}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

// The names a screen reader hears for the window's labels, in document order.
std::vector<std::string> LabelsRead(const std::vector<ui::AccessibleInfo>& nodes) {
  // Walks the tree depth first, pushing a node's own label before those of its children, so a
  // nested label follows its parent's.
  std::vector<std::string> names;
  for (const ui::AccessibleInfo& node : nodes) {
    if (node.role == ATK_ROLE_LABEL) names.push_back(node.name);
    for (std::string& child : LabelsRead(node.children)) names.push_back(std::move(child));
  }
  return names;
}

// The finish page says, in the window's language, that the product was
// installed and where to start it later, and a screen reader reads both.
TEST_F(MainWindowHandlers, FinishPageTellsTheSuccessAndTheShortcut) {
  constexpr int kGerman = 4;
  ASSERT_TRUE(ui::As<ui::Combo>(Find(L"language_combox"))->SelectItem(kGerman));
  const std::string success =
      platform::ToUtf8(GetLanguageText(L"install_page", L"finish_label", kGerman));
  // The shortcut text is run through the markup parser so it is compared as the plain text a
  // screen reader hears.
  const std::string shortcut =
      ui::ParseMarkup(GetLanguageText(L"message_page", L"ClickShortcutToLaunchText", kGerman)).text;
  // Both strings must name the product, so the lookups below cannot pass against an empty or
  // missing translation.
  ASSERT_NE(success.find("Brisko"), std::string::npos);
  ASSERT_NE(shortcut.find("Brisko"), std::string::npos);
  ShowProgressPage();
  Deliver(WM_INSTALL_FINISHED);
  const std::vector<std::string> read = LabelsRead(ui::DescribeWindow(window_.GetPaintManager()));
  EXPECT_NE(std::find(read.begin(), read.end(), success), read.end()) << success;
  EXPECT_NE(std::find(read.begin(), read.end(), shortcut), read.end()) << shortcut;
}

TEST_F(MainWindowHandlers, ReadyPackageFillsTheBarAndHandsOverTheLanguage) {
  ShowProgressPage();
  // Starting at 85 shows that the ready package sets the bar to 100 rather than leaving it where
  // the flow stopped.
  window_.SetProgress(85);
  Deliver(WM_PACKAGE_READY);
  EXPECT_EQ(Bar(), 100);
  EXPECT_EQ(LabelText(), LabelFor(100));
  // The language is handed over as "en" under the installer's own uninstall key.
  EXPECT_EQ(platform::RegistryStore::ReadString(
                platform::RegistryHive::LocalMachine,
                L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{Brisko}_is1",
                L"Inno Setup: Language"),
            L"en");
}

// After a bad package or a hung installer the package is downloaded again
// next time, however the box is closed.
TEST_F(MainWindowHandlers, VerificationBoxesDeleteThePackageHoweverTheyAreClosed) {
  std::wstring workDirectory;
  ASSERT_TRUE(window_.MakeWorkDirectory(workDirectory));
  // The package and its ".xml" task file sit in the work directory, next to an unrelated file that
  // must survive every case.
  const fs::path package = fs::path(platform::ToUtf8(workDirectory)) / "brisko_setup_1.0.0.0.exe";
  const fs::path taskFile = package.string() + ".xml";
  const fs::path other = package.parent_path() / "keep.txt";
  test::WriteFile(other, "x");
  struct Case {
    unsigned msg;
    const wchar_t* button;
    bool deleted;
  };
  // Each message is tried with "Yes" and with the box's close button; only the verification
  // failure and the installer timeout delete the package.
  const Case cases[] = {
      {WM_VERIFY_FAILED, L"btn_yes", true},     {WM_VERIFY_FAILED, L"closebtn", true},
      {WM_INSTALL_TIMEOUT, L"btn_yes", true},   {WM_INSTALL_TIMEOUT, L"closebtn", true},
      {WM_DOWNLOAD_FAILED, L"btn_yes", false},  {WM_DOWNLOAD_FAILED, L"closebtn", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.msg << " " << platform::ToUtf8(c.button));
    // The files are written again on each pass, so a deletion in one case cannot make the next
    // case's check pass by itself.
    test::WriteFile(package, "package");
    test::WriteFile(taskFile, "<tasks/>");
    AnswerBoxes({{c.button}});
    Deliver(c.msg);
    // The box posts the request; it arrives after the handler.
    Deliver(ui::WM_USER);
    EXPECT_EQ(!fs::exists(package), c.deleted);
    EXPECT_EQ(!fs::exists(taskFile), c.deleted);
    EXPECT_TRUE(fs::exists(other));
  }
}

TEST_F(MainWindowHandlers, TryAgainResetsTheBarOnlyAndStartsAnAttemptMarkedRetry) {
  ShowProgressPage();
  window_.SetProgress(40);
  AnswerBoxes({{L"btn_yes"}});
  Deliver(WM_DOWNLOAD_FAILED, 14);
  ASSERT_EQ(Find(L"start_app")->GetText(), L"Try again");

  // While the product runs, the new attempt stops at its first check.
  AddProcess(4242, "brisko", "/usr/bin/brisko");
  ClearEvents();
  AnswerBoxes({{L"btn_yes"}, {L"btn_yes"}});
  Click(L"start_app");
  EXPECT_EQ(Bar(), 0);
  EXPECT_EQ(LabelText(), LabelFor(40)) << "the label keeps its text until a higher value";
  EXPECT_TRUE(peer_.retry());
  EXPECT_TRUE(Visible(L"text_fail_retry"));
  Click(L"start_app");
  EXPECT_EQ(TakeBoxes(), (std::vector<int>{MsgUrlFail, MsgAppExist, MsgAppExist}));
  std::vector<test::Ga4Event> events = Events();
  // The first "Try again" click is reported as "First" and the second as "Retry", since the first
  // click already set the retry flag.
  EXPECT_EQ(CountEvents(events, "8-1.ClickTryAgain", "First"), 1u);
  EXPECT_EQ(CountEvents(events, "8-1.ClickTryAgain", "Retry"), 1u);
  window_.SetProgress(7);
  EXPECT_EQ(LabelText(), LabelFor(7));

  // Removing the fake process entry under the test's proc directory ends the "running" product, so
  // the next click gets past the first check and opens the progress page.
  fs::remove_all(tmp_.path() / "proc" / "4242");
  ClearEvents();
  Click(L"start_app");
  EXPECT_EQ(Page(L"main_tablayout"), 1);
  EXPECT_EQ(LabelText(), LabelFor(0));
  EXPECT_FALSE(Visible(L"text_fail_retry"));
  EXPECT_EQ(Find(L"start_app")->GetText(), L"Start");
  // This attempt's flow finds no source: its failure is a retry's.
  AnswerBoxes({{L"btn_yes"}});
  ASSERT_TRUE(PumpUntil([this] { return Visible(L"text_fail_retry"); }));
  EXPECT_EQ(TakeBoxes(), std::vector<int>{MsgUrlFail});
  // The download failure of this attempt is reported as "Retry", carried over by the retry flag.
  EXPECT_EQ(CountEvents(Events(), "8.DownFail", "Retry"), 1u);
}

// The automatic clicks belong to the auto-run test mode only.
TEST_F(MainWindowHandlers, AutoRunTimersClickNothingWithoutTheSwitch) {
  ShowProgressPage();
  AnswerBoxes({{L"btn_yes"}});
  Deliver(WM_DOWNLOAD_FAILED, 14);
  // Without the auto-run switch the failure page arms no auto-retry timer, so there is nothing
  // left for KillTimer to stop.
  EXPECT_FALSE(window_.KillTimer(TIMER_AUTORETRY_ID)) << "the failure page armed the retry";
  for (unsigned timer : {TIMER_AUTORETRY_ID, TIMER_AUTOINSTALL_ID}) {
    ASSERT_TRUE(window_.SetTimer(timer, 60000));
    // Each timer is armed by hand and fired once; the handler only stops it, so the page stays at
    // 0 and no retry is flagged.
    window_.OnTimer(ui::WM_TIMER, timer, 0);
    EXPECT_FALSE(window_.KillTimer(timer)) << timer << " goes on ticking";
  }
  EXPECT_EQ(Page(L"main_tablayout"), 0) << "a new attempt started";
  EXPECT_FALSE(peer_.retry());
}

}  // namespace
