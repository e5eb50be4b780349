// The user's side of the main window: the two panes, the install button
// with its licence question, closing, and the start button.
#include <algorithm>
#include <filesystem>
#include <regex>

#include "Common/install_messages.h"
#include "Common/msg_type.h"
#include "main_window/main_window_fixture.h"
#include "platform/utf8.h"
#include "ui/box_layout.h"
#include "ui/check_box.h"
#include "ui/combo.h"
#include "ui/keys.h"
#include "ui/label.h"
#include "ui/message_loop.h"
#include "ui/messages.h"
#include "ui/paint_manager.h"
#include "ui/text_layout.h"

namespace {

using test::MainWindowHandlers;

class MainWindowClicks : public MainWindowHandlers {
 protected:
  ui::CheckBox& Licence() { return *ui::As<ui::CheckBox>(Find(L"license_checkbox")); }

  std::size_t LogCount(const std::string& line) {
    const std::vector<std::string> lines = log_.lines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }

  bool FunnelHas(const std::string& text) {
    for (const std::string& body : FunnelBodies()) {
      if (body.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// Each pane control toggles by its own flag, so after the other one was
// used a click may switch the page instead of collapsing.
TEST_F(MainWindowClicks, PaneControlsToggleByTheirOwnFlags) {
  struct Step {
    bool licenceLink;  // else the settings button
    int page;
    int height;
  };
  const Step steps[] = {
      {true, 0, 560},  {true, 0, 360},                    // the link opens and closes
      {false, 1, 560},                                    // settings
      {true, 0, 560},  {false, 1, 560},                   // each switches the page
      {false, 1, 360},                                    // settings closes
      {true, 0, 560},  {true, 0, 360},                    // the link's flag was still set
  };
  EXPECT_EQ(WindowHeight(), 360);
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(++n);
    if (step.licenceLink) {
      Link(L"license_link");
    } else {
      Click(L"install_setting");
    }
    EXPECT_EQ(Page(L"set_layout"), step.page);
    EXPECT_EQ(WindowHeight(), step.height);
  }
}

TEST_F(MainWindowClicks, DecliningTheLicenceLeavesTheWindowAsItWas) {
  for (const wchar_t* declined : {L"btn_no", L"closebtn"}) {
    SCOPED_TRACE(platform::ToUtf8(declined));
    ClearEvents();
    bool disabled = false;
    AnswerBoxes({{declined, [&] {
                    disabled = !window_.IsWindowEnabled();
                    // The window under the box takes no clicks: no second
                    // question, no closing.
                    Click(L"install_btn");
                    Click(L"closebtn");
                  }}});
    Click(L"install_btn");
    EXPECT_EQ(TakeBoxes(), std::vector<int>{MsgAgree});
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(window_.IsWindowEnabled());
    EXPECT_TRUE(window_.IsWindow());
    EXPECT_EQ(Page(L"main_tablayout"), 0);
    EXPECT_FALSE(Licence().GetCheck());
    EXPECT_FALSE(peer_.flowRunning());
    EXPECT_EQ(LogCount("not agree Privacy Policy and User License Agreement"), 1u);
    log_.Clear();
    const std::vector<test::Ga4Event> events = Events();
    EXPECT_EQ(CountEvents(events, "2.DownStart"), 1u);
    EXPECT_EQ(CountEvents(events, "StartTimeDate"), 0u) << "the attempt went on";
    EXPECT_TRUE(FunnelHas("Disagree"));
  }
}

// A keyboard user's first Enter installs: Install has the focus from the
// start, without a ring until the keyboard moves it.
TEST_F(MainWindowClicks, InstallHasTheFocusFromTheStartSoEnterInstalls) {
  const ui::PaintManager& manager = window_.GetPaintManager();
  EXPECT_EQ(manager.GetFocus(), Find(L"install_btn"));
  EXPECT_FALSE(manager.IsFocusVisible());
  AnswerBoxes({{L"btn_no"}});
  window_.PostMessage(ui::WM_KEYDOWN, ui::Key::kReturn, 0);
  ASSERT_TRUE(PumpUntil([this] { return !TakeBoxes().empty(); }));
  EXPECT_EQ(LogCount("not agree Privacy Policy and User License Agreement"), 1u);
}

TEST_F(MainWindowClicks, AgreeingTicksTheLicenceAndStartsTheAttempt) {
  ClearEvents();
  AnswerBoxes({{L"btn_yes"}});
  Click(L"install_btn");
  EXPECT_TRUE(Licence().GetCheck());
  EXPECT_EQ(Page(L"main_tablayout"), 1);
  EXPECT_EQ(Page(L"page_layout"), 1);
  Events();
  EXPECT_TRUE(FunnelHas("Agree and install"));

  // The flow finds no source.
  AnswerBoxes({{L"btn_yes"}});
  ASSERT_TRUE(PumpUntil([this] { return Visible(L"text_fail_retry"); }));
  EXPECT_EQ(TakeBoxes(), (std::vector<int>{MsgAgree, MsgUrlFail}));
}

TEST_F(MainWindowClicks, StartTimeGoesOutOncePathOnlyWhenChanged) {
  Licence().SetCheck(true, false);
  // The product runs: each attempt stops at its first check, before any
  // folder is made.
  AddProcess(77, "brisko", "/usr/bin/brisko");
  ClearEvents();
  AnswerBoxes({{L"btn_yes"}, {L"btn_yes"}});
  SetPathEdit(peer_.defaultInstallPath());
  Click(L"install_btn");
  SetPathEdit(apps_);
  Click(L"install_btn");
  EXPECT_EQ(TakeBoxes(), (std::vector<int>{MsgAppExist, MsgAppExist}));
  EXPECT_EQ(LogCount("app is running"), 2u);

  const std::vector<test::Ga4Event> events = Events();
  EXPECT_EQ(CountEvents(events, "2.DownStart"), 2u);
  EXPECT_EQ(CountEvents(events, "SetLanguage", "English"), 2u);
  EXPECT_EQ(CountEvents(events, "SetPath"), 1u);
  EXPECT_EQ(CountEvents(events, "FlowError", "DL024"), 2u);
  ASSERT_EQ(CountEvents(events, "StartTimeDate"), 1u);
  ASSERT_EQ(CountEvents(events, "StartTimeHour"), 1u);
  for (const test::Ga4Event& event : events) {
    if (event.action == "StartTimeDate") {
      EXPECT_TRUE(std::regex_match(event.label, std::regex(R"(\d{4}-\d{2}-\d{2})"))) << event.label;
    }
    if (event.action == "StartTimeHour") {
      EXPECT_TRUE(std::regex_match(event.label, std::regex(R"(\d{2})"))) << event.label;
    }
  }
}

TEST_F(MainWindowClicks, DoubleClickOnInstallStartsOneAttempt) {
  Licence().SetCheck(true, false);
  Click(L"install_btn");
  Click(L"install_btn");
  window_.WaitForAllThreadExit();
  AnswerBoxes({{L"btn_yes"}});
  ASSERT_TRUE(PumpUntil([this] { return Visible(L"text_fail_retry"); }));
  ui::PumpPendingMessages();
  EXPECT_EQ(TakeBoxes(), std::vector<int>{MsgUrlFail});
  EXPECT_EQ(LogCount(" Click install button"), 1u);
}

// The close button, the desktop's close request (Alt+F4) and Escape alike.
enum class CloseBy { kButton, kDesktop, kEscape };

class MainWindowClosing : public MainWindowClicks, public testing::WithParamInterface<CloseBy> {
 protected:
  void RequestClose() {
    switch (GetParam()) {
      case CloseBy::kButton: Click(L"closebtn"); break;
      case CloseBy::kDesktop: window_.OnDesktopCloseRequest(); break;
      case CloseBy::kEscape: window_.PressKey(ui::Key::kEscape); break;
    }
  }
};

TEST_P(MainWindowClosing, AsksUntilTheUserSaysYes) {
  ClearEvents();
  AnswerBoxes({{L"btn_no"}});
  RequestClose();
  EXPECT_TRUE(window_.IsWindow());
  EXPECT_FALSE(window_.cancelled());
  AnswerBoxes({{L"btn_yes"}});
  RequestClose();
  EXPECT_FALSE(window_.IsWindow());
  EXPECT_TRUE(window_.cancelled());
  EXPECT_EQ(TakeBoxes(), (std::vector<int>{MsgCancel, MsgCancel}));
  // Sent before the window was gone, not queued.
  EXPECT_EQ(CountEvents(Arrived(), "Close", "close01"), 1u);
  EXPECT_TRUE(FunnelHas("BeforeDownload"));
}

INSTANTIATE_TEST_SUITE_P(ButtonDesktopOrEscape, MainWindowClosing,
                         testing::Values(CloseBy::kButton, CloseBy::kDesktop, CloseBy::kEscape));

// During the download the progress page's own Close asks as the desktop's
// close does: the same box, and "Yes" cancels the attempt.
class MainWindowClosingDownload : public MainWindowClicks,
                                  public testing::WithParamInterface<bool> {};

TEST_P(MainWindowClosingDownload, AsksAndYesCancelsTheAttempt) {
  const bool byPageControl = GetParam();
  ShowProgressPage();
  ASSERT_TRUE(Visible(L"install_closebtn"));
  auto requestClose = [&] {
    if (byPageControl) {
      Click(L"install_closebtn");
    } else {
      window_.OnDesktopCloseRequest();
    }
  };
  ClearEvents();
  AnswerBoxes({{L"btn_no"}});
  requestClose();
  EXPECT_TRUE(window_.IsWindow());
  EXPECT_FALSE(window_.cancelled());
  EXPECT_EQ(Page(L"main_tablayout"), 1);
  AnswerBoxes({{L"btn_yes"}});
  requestClose();
  EXPECT_FALSE(window_.IsWindow());
  EXPECT_TRUE(window_.cancelled());
  EXPECT_EQ(TakeBoxes(), (std::vector<int>{MsgCancel, MsgCancel}));
  EXPECT_EQ(CountEvents(Arrived(), "Close", "close02"), 1u);
}

INSTANTIATE_TEST_SUITE_P(PageControlOrDesktop, MainWindowClosingDownload, testing::Bool(),
                         [](const auto& info) { return info.param ? "PageControl" : "Desktop"; });

// The licence pane scrolls over its text and no further, and opens at the
// top of its text however it was left, in whatever language.
TEST_F(MainWindowClicks, LicencePaneFitsItsTextAndOpensAtItsTop) {
  auto* pane = ui::As<ui::BoxLayout>(Find(L"license_pane"));
  ui::Control* text = Find(L"license_text");
  auto* combo = ui::As<ui::Combo>(Find(L"language_combox"));
  ASSERT_TRUE(pane && text && combo);
  auto expectFittedAtTop = [&](const char* when) {
    EXPECT_EQ(Page(L"set_layout"), 0) << when;
    EXPECT_EQ(pane->GetScrollPos(), 0) << when;
    const ui::Rect inner = pane->GetPos().Deflated(pane->GetInset());
    const ui::Rect box = text->GetPos().Deflated(text->GetTextStyle().padding);
    EXPECT_EQ(box.top, inner.top) << when;
    const ui::TextLayout laidOut(window_.GetPaintManager(), text->GetText(), text->GetTextStyle(), box);
    EXPECT_FALSE(laidOut.Overflows()) << when;
    EXPECT_EQ(laidOut.GetSize().height, box.Height()) << when << ": the range ends where the text ends";
    EXPECT_EQ(pane->GetScrollRange(), text->GetPos().Height() - inner.Height()) << when;
  };

  Link(L"license_link");
  expectFittedAtTop("English opened");
  pane->SetScrollPos(pane->GetScrollRange());
  ASSERT_GT(pane->GetScrollPos(), 0);
  Link(L"license_link");
  Click(L"install_setting");
  ASSERT_TRUE(combo->SelectItem(4));
  Click(L"install_setting");
  Link(L"license_link");
  expectFittedAtTop("German opened after English was scrolled down");

  // A change of language while the licence shows starts it from the top too.
  pane->SetScrollPos(pane->GetScrollRange());
  ASSERT_TRUE(combo->SelectItem(1));
  expectFittedAtTop("Japanese chosen while the licence showed");
}

// A click on the licence sentence, outside its link, ticks and unticks the
// box it belongs to; the link still opens the licence.
TEST_F(MainWindowClicks, LicenceSentenceTogglesItsBox) {
  const bool ticked = Licence().IsSelected();
  auto* sentence = ui::As<ui::Label>(Find(L"license_link"));
  ASSERT_NE(sentence, nullptr);
  ui::PaintManager& pm = window_.GetPaintManager();
  auto clickAt = [&pm](const ui::Rect& where, int x) {
    const int y = (where.top + where.bottom) / 2;
    pm.OnMouseMove(x, y);
    pm.OnMouseDown(x, y);
    pm.OnMouseUp(x, y);
  };
  for (bool expected : {!ticked, ticked}) {
    clickAt(sentence->GetPos(), sentence->GetPos().left + 2);
    EXPECT_EQ(Licence().IsSelected(), expected);
  }
  const ui::Rect link = sentence->GetLinkRect(0);
  ASSERT_FALSE(link.IsEmpty());
  clickAt(link, (link.left + link.right) / 2);
  EXPECT_EQ(WindowHeight(), 560) << "the link opens the licence pane";
  EXPECT_EQ(Licence().IsSelected(), ticked) << "the link does not toggle the box";
}

struct EndedCase {
  unsigned msg;
  int boxes;  // answered with their yes button
  const char* stage;
  bool desktop;
};

void PrintTo(const EndedCase& c, std::ostream* out) {
  *out << c.stage << (c.desktop ? " by the desktop" : " by the close button");
}

class MainWindowClosingEnded : public MainWindowClicks,
                               public testing::WithParamInterface<EndedCase> {};

TEST_P(MainWindowClosingEnded, AsksNothing) {
  const EndedCase& c = GetParam();
  ShowProgressPage();
  for (int i = 0; i < c.boxes; ++i) AnswerBoxes({{L"btn_yes"}});
  Deliver(c.msg);
  TakeBoxes();
  ClearEvents();
  if (c.desktop) {
    window_.OnDesktopCloseRequest();
  } else {
    Click(L"closebtn");
  }
  EXPECT_FALSE(window_.IsWindow());
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(CountEvents(Arrived(), "Close", c.stage), 1u);
}

INSTANTIATE_TEST_SUITE_P(FinishOrFailure, MainWindowClosingEnded,
                         testing::Values(EndedCase{WM_INSTALL_FINISHED, 0, "close06", false},
                                         EndedCase{WM_INSTALL_FINISHED, 0, "close06", true},
                                         EndedCase{WM_DOWNLOAD_FAILED, 1, "close05", false},
                                         EndedCase{WM_VERIFY_FAILED, 1, "close05", true}));

// The close message type stays "no question" during a later attempt.
TEST_F(MainWindowClicks, TryAgainAttemptClosesWithoutAsking) {
  ShowProgressPage();
  AnswerBoxes({{L"btn_yes"}});
  Deliver(WM_DOWNLOAD_FAILED, 14);
  Click(L"start_app");
  ASSERT_EQ(Page(L"main_tablayout"), 1);
  ClearEvents();
  window_.OnDesktopCloseRequest();
  EXPECT_FALSE(window_.IsWindow());
  EXPECT_EQ(TakeBoxes(), std::vector<int>{MsgUrlFail});
  EXPECT_EQ(CountEvents(Arrived(), "Close", "close02"), 1u);
}

// A product that cannot be started: the hint goes to the user and the
// window closes all the same, as a launch.
TEST_F(MainWindowClicks, StartWithoutAnInstalledProductReportsAndCloses) {
  ShowProgressPage();
  Deliver(WM_INSTALL_FINISHED);
  ClearEvents();
  Click(L"start_app");
  ASSERT_TRUE(PumpUntil([this] { return !window_.IsWindow(); }));
  const std::vector<test::Ga4Event> events = Events();
  EXPECT_EQ(CountEvents(events, "7.ProgramLaunch"), 1u);
  EXPECT_EQ(CountEvents(events, "9.StartWindow", "3"), 1u);
  EXPECT_EQ(CountEvents(events, "FlowError", "DL019"), 1u);
  EXPECT_EQ(CountEvents(events, "Close", "close07"), 1u);
}

// The product's name comes from the update server: as a path it would start
// whatever program lies there. It is refused as a product that cannot be
// started.
TEST_F(MainWindowClicks, AProcessNameOutsideTheInstallFolderStartsNothing) {
  const std::string started = tmp_.File("started");
  const std::string program = platform::ToUtf8(apps_) + "/outside";
  std::filesystem::create_directories(platform::ToUtf8(apps_));
  test::WriteFile(program, "#!/bin/sh\necho started > '" + started + "'\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  window_.configure()->Process_name = L"../outside";
  ShowProgressPage();
  Deliver(WM_INSTALL_FINISHED);
  ClearEvents();
  Click(L"start_app");
  ASSERT_TRUE(PumpUntil([this] { return !window_.IsWindow(); }));
  EXPECT_EQ(CountEvents(Events(), "FlowError", "DL019"), 1u);
  EXPECT_TRUE(Logged(" [Error]: Process_name is no file name, not started: ../outside"));
  EXPECT_FALSE(std::filesystem::exists(started));
}

}  // namespace
