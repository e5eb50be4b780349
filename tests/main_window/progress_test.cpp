// The progress bar's bands: the first tick, the verification creep, the
// installer's creep and the finish that releases the flow; and the close
// stage the bar and the pages tell.
#include <memory>

#include "Common/install_messages.h"
#include "Common/number_template.h"
#include "Common/window_timers.h"
#include "main_window/main_window_fixture.h"
#include "platform/manual_reset_event.h"
#include "ui/combo.h"
#include "ui/messages.h"

namespace {

using test::MainWindowHandlers;

class MainWindowProgress : public MainWindowHandlers {
 protected:
  void Tick(unsigned timer) { window_.OnTimer(ui::WM_TIMER, timer, 0); }
  // Whether the timer was running; it is not afterwards.
  bool WasRunning(unsigned timer) { return window_.KillTimer(timer); }

  // The bar's values after each tick of `timer`.
  std::vector<int> TickValues(unsigned timer, int ticks) {
    std::vector<int> values;
    for (int i = 0; i < ticks; ++i) {
      Tick(timer);
      values.push_back(Bar());
    }
    return values;
  }

  std::shared_ptr<platform::ManualResetEvent> finish100_ =
      platform::ManualResetEvent::Open(L"ProgressFinish100", false);
};

TEST_F(MainWindowProgress, FirstTickGivesOnePercentOnceAndNeverLowersTheBar) {
  ASSERT_TRUE(window_.SetTimer(TIMER_FIRSTPROGRESS_ID, 60000));
  // A server that answers 404, or nothing: no byte, no percent.
  Tick(TIMER_FIRSTPROGRESS_ID);
  Tick(TIMER_FIRSTPROGRESS_ID);
  EXPECT_EQ(Bar(), 0);
  // The first report is what the tasks hold before any byte.
  window_.OnDownloadProgress(1, 40 << 20);
  Tick(TIMER_FIRSTPROGRESS_ID);
  EXPECT_EQ(Bar(), 0);
  window_.OnDownloadProgress(4097, 40 << 20);
  Tick(TIMER_FIRSTPROGRESS_ID);
  EXPECT_EQ(Bar(), 1);
  EXPECT_EQ(LabelText(), LabelFor(1));
  EXPECT_FALSE(WasRunning(TIMER_FIRSTPROGRESS_ID)) << "the first tick is a single shot";

  // A late first tick after the download moved on.
  window_.SetProgress(30);
  Tick(TIMER_FIRSTPROGRESS_ID);
  EXPECT_EQ(Bar(), 30);
  EXPECT_EQ(LabelText(), LabelFor(30));
}

// A dead server: after a few seconds without a byte the install label says
// that the connection was lost and which round retries, in the window's
// language; bytes flowing again bring the percentage back. The bar stays.
TEST_F(MainWindowProgress, LostConnectionIsToldWithItsRoundUntilBytesFlowAgain) {
  struct Case {
    int language;
    std::uintptr_t round;
    const wchar_t* text;  // nullptr: the percentage
  };
  const Case cases[] = {
      {0, 1, L"{f 4}{c #000000}Connection lost, retrying (1 of 12)...{/c}{/f}"},
      {0, 3, L"{f 4}{c #000000}Connection lost, retrying (3 of 12)...{/c}{/f}"},
      {0, 0, nullptr},
      {4, 12, L"{f 4}{c #000000}Verbindung unterbrochen, neuer Versuch (12 von 12)...{/c}{/f}"},
      {4, 0, nullptr},
  };
  ShowProgressPage();
  window_.SetProgress(43);
  for (const Case& c : cases) {
    if (window_.languageIndex() != c.language) {
      ASSERT_TRUE(ui::As<ui::Combo>(Find(L"language_combox"))->SelectItem(c.language));
    }
    Deliver(InstallUIMainWnd::kMsgDownloadStalled, c.round, c.round ? 12345 : 0);
    if (c.text) {
      EXPECT_EQ(LabelText(), c.text) << c.round;
      EXPECT_TRUE(Logged(" No byte since tick 12345, retrying, round " + std::to_string(c.round) +
                         " of 12"));
    } else {
      const std::wstring percentage =
          window_.GetLanguageText(L"install_page", L"install_label", c.language);
      EXPECT_EQ(LabelText(), FormatNumberTemplate(percentage, 43)) << "language " << c.language;
    }
    EXPECT_EQ(Bar(), 43);
  }
}

TEST_F(MainWindowProgress, VerificationCreepsToNinetyAndNoFurther) {
  window_.SetProgress(40);
  Deliver(WM_DOWNLOAD_COMPLETE);
  EXPECT_EQ(Bar(), 85);
  EXPECT_EQ(LabelText(), LabelFor(85));
  EXPECT_EQ(TickValues(TIMER_VERIFYPROGRESS_ID, 7), (std::vector<int>{86, 87, 88, 89, 90, 90, 90}));
  EXPECT_EQ(LabelText(), LabelFor(90));
  EXPECT_FALSE(WasRunning(TIMER_VERIFYPROGRESS_ID)) << "91 would pass 90: the timer ends";
}

TEST_F(MainWindowProgress, VerificationCreepStopsWhenTheCheckHasEnded) {
  Deliver(WM_DOWNLOAD_COMPLETE);
  EXPECT_EQ(TickValues(TIMER_VERIFYPROGRESS_ID, 2), (std::vector<int>{86, 87}));
  peer_.SetMd5PhaseDone(1);
  EXPECT_EQ(TickValues(TIMER_VERIFYPROGRESS_ID, 1), (std::vector<int>{87}));
  EXPECT_FALSE(WasRunning(TIMER_VERIFYPROGRESS_ID));
}

TEST_F(MainWindowProgress, InstallerCreepsFromNinetyToNinetyNineAndWaitsThere) {
  Deliver(WM_DOWNLOAD_COMPLETE);
  Deliver(WM_INSTALL_STARTED);
  EXPECT_EQ(Bar(), 90);
  EXPECT_FALSE(WasRunning(TIMER_VERIFYPROGRESS_ID)) << "the installer's start ends the check's creep";
  EXPECT_EQ(TickValues(TIMER_INSTALLPROGRESS_ID, 11),
            (std::vector<int>{91, 92, 93, 94, 95, 96, 97, 98, 99, 99, 99}));
  EXPECT_EQ(LabelText(), LabelFor(99));
  EXPECT_FALSE(WasRunning(TIMER_INSTALLPROGRESS_ID)) << "100 is the flow's to give";
  EXPECT_FALSE(finish100_->IsSet()) << "only the flow may finish while its installer runs";
  EXPECT_TRUE(Logged(" TIMER_INSTALLPROGRESS_ID: 0, 91"));
  EXPECT_TRUE(Logged(" TIMER_INSTALLPROGRESS_ID: 0, 99"));
  EXPECT_TRUE(Logged(" TIMER_INSTALLPROGRESS_ID: 0, 100"));
}

// Once the installer has ended, the next installer tick either finishes at
// once or lets the last-percent timer run the bar up to 99 first.
struct FinishCase {
  int barAtEnd;
  std::vector<int> lastTicks;  // the bar after each tick of 1923; none: finished at once
};

void PrintTo(const FinishCase& c, std::ostream* out) { *out << "bar " << c.barAtEnd; }

class MainWindowFinish : public MainWindowProgress,
                         public testing::WithParamInterface<FinishCase> {};

TEST_P(MainWindowFinish, InstallerEndReleasesTheFlowAtNinetyNine) {
  const FinishCase& c = GetParam();
  finish100_->Reset();
  Deliver(WM_INSTALL_STARTED);
  window_.SetProgress(c.barAtEnd);
  peer_.SetInstallerDone(true);
  Tick(TIMER_INSTALLPROGRESS_ID);
  EXPECT_TRUE(Logged(" TIMER_INSTALLPROGRESS_ID: 1, " + std::to_string(c.barAtEnd + 1)));
  EXPECT_FALSE(WasRunning(TIMER_INSTALLPROGRESS_ID));
  EXPECT_EQ(Bar(), c.barAtEnd);
  if (c.lastTicks.empty()) {
    EXPECT_TRUE(finish100_->IsSet());
    EXPECT_FALSE(WasRunning(TIMER_ATLASTPROGRESS_ID));
    return;
  }
  std::vector<int> values;
  for (std::size_t i = 0; i < c.lastTicks.size(); ++i) {
    EXPECT_FALSE(finish100_->IsSet()) << "finished before tick " << i;
    Tick(TIMER_ATLASTPROGRESS_ID);
    values.push_back(Bar());
  }
  EXPECT_EQ(values, c.lastTicks);
  EXPECT_EQ(LabelText(), LabelFor(99));
  EXPECT_TRUE(finish100_->IsSet());
  EXPECT_TRUE(Logged(" TIMER_ATLASTPROGRESS_ID: 1, 100"));
  EXPECT_FALSE(WasRunning(TIMER_ATLASTPROGRESS_ID));
}

INSTANTIATE_TEST_SUITE_P(BarAtTheInstallersEnd, MainWindowFinish,
                         testing::Values(FinishCase{90, {91, 92, 93, 94, 95, 96, 97, 98, 99, 99}},
                                         FinishCase{97, {98, 99, 99}}, FinishCase{98, {}},
                                         FinishCase{99, {}}));

TEST_F(MainWindowProgress, CloseStageFollowsThePagesAndTheBar) {
  using Stage = std::pair<std::string, std::string>;
  EXPECT_EQ(window_.CloseStage(), Stage("close01", "BeforeDownload"));

  ShowProgressPage();
  struct Case {
    int bar;
    Stage stage;
  };
  const Case cases[] = {
      {0, {"close02", "Downloading"}}, {84, {"close02", "Downloading"}},
      {85, {"close04", "Md5Check"}},   {90, {"close04", "Md5Check"}},
      {91, {"close03", "Installing"}}, {99, {"close03", "Installing"}},
  };
  for (const Case& c : cases) {
    window_.SetProgress(c.bar);
    EXPECT_EQ(window_.CloseStage(), c.stage) << c.bar;
  }

  Deliver(WM_INSTALL_FINISHED);
  EXPECT_EQ(window_.CloseStage(), Stage("close06", "Installing"));
}

TEST_F(MainWindowProgress, CloseStageOfTheFailurePage) {
  ShowProgressPage();
  window_.SetProgress(50);
  AnswerBoxes({{L"btn_yes"}});
  Deliver(WM_DOWNLOAD_FAILED, 14);
  EXPECT_EQ(window_.CloseStage(), std::make_pair(std::string("close05"), std::string("Installing")));
}

}  // namespace
