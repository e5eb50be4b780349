// The main window's language: which one it starts in, what the combo's
// choice applies, the licence pane, and language files it cannot fully use.
#include <gtest/gtest.h>

#include <regex>

#include "Common/install_ui_mainwnd.h"
#include "Common/language_file.h"
#include "fixtures/log_capture.h"
#include "fixtures/skin_folder_package.h"
#include "main_window_env.h"
#include "ui/combo.h"
#include "ui/paint_manager.h"

namespace {

using test::MainWindow;

// The combo as the packaged layout had it: only Simplified Chinese offered.
std::string OnlyChineseOffered() {
  // Reads the shipped layout, hides each ListLabelElement that it shows, then shows again the item
  // whose text attribute, standing ahead of its visible attribute, is Simplified Chinese.
  const std::string layout = test::ReadFile(std::string(STUB_SKIN_DIR) + "/InstallSetting.xml");
  std::string result = std::regex_replace(layout, std::regex(R"((<ListLabelElement[^>]*)visible="true")"),
                                          "$1visible=\"false\"");
  result = std::regex_replace(result, std::regex(R"((text=" 简体中文"[^>]*)visible="false")"),
                              "$1visible=\"true\"");
  return result;
}

// Opens the window on the skin folder rather than the packed skin, and keeps the language combo at
// hand for the tests.
class MainWindowLanguage : public MainWindow {
 protected:
  // The window on the skin folder with `changes`.
  void Open(const std::map<std::string, std::string>& changes = {}) {
    // `changes` maps a file of the skin folder to the content it takes instead; an empty map
    // leaves the folder as shipped.
    ASSERT_TRUE(test::UseSkinFolderWith(STUB_SKIN_DIR, changes));
    ASSERT_TRUE(window_.CreateHeadless());
    combo_ = ui::As<ui::Combo>(Find(L"language_combox"));
    ASSERT_TRUE(combo_);
  }
  // Closes the window before the base fixture resets the endpoints, the registry root and the
  // resource package the window was built on.
  void TearDown() override {
    window_.Close();
    MainWindow::TearDown();
  }
  ui::Control* Find(const wchar_t* name) { return window_.GetPaintManager().FindControl(name); }
  // A missing control yields "<no control>", so a comparison fails with a readable value instead
  // of dereferencing null.
  std::wstring Text(const wchar_t* name) {
    const ui::Control* control = Find(name);
    return control ? control->GetText() : L"<no control>";
  }
  // Sets every item's visibility from membership in `visible`: indices beyond the combo are
  // ignored, and an empty list hides every item.
  void ShowOnly(std::initializer_list<int> visible) {
    for (int i = 0; i < combo_->GetCount(); ++i) {
      combo_->GetItemAt(i)->SetVisible(std::find(visible.begin(), visible.end(), i) != visible.end());
    }
  }

  // The other windows made in this file use different frame names.
  InstallUIMainWnd window_{L"CV_UI_Frame_58601"};
  ui::Combo* combo_ = nullptr;
};

TEST_F(MainWindowLanguage, TheShippedComboOffersEveryLanguageWithItsToolTip) {
  Open();
  // The combo holds 20 items; each must match its row of the language table, and its tool tip is
  // its text without the leading space.
  ASSERT_EQ(combo_->GetCount(), 20);
  for (int i = 0; i < 20; ++i) {
    const ui::Control* item = combo_->GetItemAt(i);
    EXPECT_TRUE(item->IsVisible()) << i;
    EXPECT_EQ(item->GetText(), FindLanguageInfo(i)->comboText) << i;
    EXPECT_EQ(L" " + item->GetToolTip(), item->GetText()) << i;
  }
}

TEST_F(MainWindowLanguage, StartsInTheDesktopsLanguage) {
  // Index 4 is German's place in the combo, the same index whose file is
  // language/language_german.xml in a later test.
  facts_.uiLanguageId = 0x0407;  // German (Germany)
  Open();
  EXPECT_EQ(window_.LanguageIndex(), 4);
  EXPECT_EQ(combo_->GetCurSel(), 4);
  EXPECT_EQ(Text(L"install_btn"), GetLanguageText(L"install_page", L"install_btn", 4));
}

TEST_F(MainWindowLanguage, InitialLanguageIsAVisibleItem) {
  struct Case {
    const char* name;
    std::initializer_list<int> visible;
    int wanted, chosen;
  };
  // The rule these cases trace: the wanted item if it is visible, else item 0 if visible, else the
  // first visible item, else 0. For example, 5 hidden with {3, 7} visible would pick 3; -1 with
  // only {4} visible picks 4.
  const Case cases[] = {
      {"wanted and visible", {0, 2, 5}, 5, 5},
      {"wanted hidden, item 0 visible", {0, 2}, 5, 0},
      {"wanted hidden, item 0 hidden", {3, 7}, 1, 3},
      {"wanted outside the list", {0, 2}, 25, 0},
      {"negative", {4}, -1, 4},
      {"nothing visible", {}, 5, 0},
  };
  Open();
  // All cases run on one window, so each starts from the previous case's selection; ShowOnly
  // resets visibility first.
  for (const Case& c : cases) {
    ShowOnly(c.visible);
    window_.SelectInitialLanguage(c.wanted);
    EXPECT_EQ(window_.LanguageIndex(), c.chosen) << c.name;
    EXPECT_EQ(combo_->GetCurSel(), c.chosen) << c.name;
  }
}

// As packaged, whatever the desktop's language, Simplified Chinese it is.
TEST_F(MainWindowLanguage, OriginalPackagingAlwaysChoosesChinese) {
  // English, Simplified Chinese and Japanese desktops, as standard language identifiers; each gets
  // a fresh window and skin folder after the fact is set.
  for (const unsigned language : {0x0409u, 0x0804u, 0x0411u}) {
    facts_.uiLanguageId = language;
    InstallUIMainWnd window(L"CV_UI_Frame_58602");
    ASSERT_TRUE(test::UseSkinFolderWith(STUB_SKIN_DIR, {{"InstallSetting.xml", OnlyChineseOffered()}}));
    ASSERT_TRUE(window.CreateHeadless());
    EXPECT_EQ(window.LanguageIndex(), 2) << std::hex << language;
    window.Close();
  }
}

TEST_F(MainWindowLanguage, ChoosingAnItemAppliesItsTexts) {
  Open();
  ui::Control* licence = Find(L"license_text");
  // The order is not ascending, so each selection replaces texts that another language set.
  for (int index : {5, 10, 2, 0}) {
    combo_->SelectItem(index);
    EXPECT_EQ(window_.LanguageIndex(), index);
    EXPECT_EQ(Text(L"install_btn"), GetLanguageText(L"install_page", L"install_btn", index)) << index;
    EXPECT_EQ(Text(L"browser_btn"), GetLanguageText(L"install_page", L"browser_btn", index)) << index;
    EXPECT_EQ(Text(L"space_free").find(L'%'), std::wstring::npos) << "formatted: " << index;
    // Only languages with a licence control of their own are checked; the others leave the licence
    // as it was.
    if (const ui::Control* own = Find(FindLanguageInfo(index)->licenseControl)) {
      EXPECT_EQ(licence->GetText(), own->GetText()) << index;
    }
  }
}

// Traditional Chinese (item 10) sets the licence first; renaming license_japanese leaves item 1
// without its control, so its text and the layout's height must stay as item 10 left them.
TEST_F(MainWindowLanguage, MissingLicenceControlKeepsThePreviousLicence) {
  Open();
  combo_->SelectItem(10);
  const std::wstring traditional = Text(L"license_text");
  ASSERT_FALSE(traditional.empty());
  const int height = Find(L"license_text_layout")->GetFixedHeight();
  Find(L"license_japanese")->SetName(L"gone");
  combo_->SelectItem(1);
  EXPECT_EQ(window_.LanguageIndex(), 1);
  EXPECT_EQ(Text(L"license_text"), traditional);
  EXPECT_EQ(Find(L"license_text_layout")->GetFixedHeight(), height);
}

// The program shows texts as they stand; filling placeholders is the
// maker's tool's work.
TEST_F(MainWindowLanguage, PlaceholdersAreShownUnchanged) {
  Open();  // the skin folder, not the packed skin
  combo_->SelectItem(0);
  EXPECT_NE(Text(L"license_link").find(L"#@!BrandName#@!"), std::wstring::npos);
  EXPECT_NE(Text(L"license_link").find(L"{c #@!ThemeColor#@!}"), std::wstring::npos);
}

TEST_F(MainWindowLanguage, UnusableLanguageFilesKeepTheTextsTheWindowHas) {
  const std::string german = "language/language_german.xml";
  struct Case {
    const char* name;
    std::string file;  // the German file's content
    const char* log;
    bool applied;      // the file's install_btn text shows
  };
  // Each case puts a different German file in place: one that does not parse, one without
  // install_page, and one that applies only the names it knows while logging the rest.
  const Case cases[] = {
      {"does not build", "<VerticalLayout><Label", "(language/language_german.xml) not built", false},
      {"no install_page",
       R"(<VerticalLayout><VerticalLayout name="message_page"/></VerticalLayout>)",
       "no install_page, texts kept", false},
      {"no message_page, a name missing, one unknown",
       R"(<VerticalLayout><VerticalLayout name="install_page">
            <Label name="install_btn" text="Installieren!"/><Label name="bogus" text="x"/>
          </VerticalLayout></VerticalLayout>)",
       "no message_page", true},
  };
  for (const Case& c : cases) {
    // A capture per case, so the log checks see only this window's lines.
    test::LogCapture log;
    InstallUIMainWnd window(L"CV_UI_Frame_58603");
    ASSERT_TRUE(test::UseSkinFolderWith(STUB_SKIN_DIR, {{german, c.file}}));
    ASSERT_TRUE(window.CreateHeadless());
    auto* combo = ui::As<ui::Combo>(window.GetPaintManager().FindControl(L"language_combox"));
    // Selecting 0 and then 4 makes the German choice a real switch away from English, whose
    // "Install" stays when the file is not applied.
    combo->SelectItem(0);
    combo->SelectItem(4);
    const std::wstring shown = window.GetPaintManager().FindControl(L"install_btn")->GetText();
    EXPECT_EQ(shown, c.applied ? L"Installieren!" : L"Install") << c.name;
    EXPECT_NE(log.text().find(c.log), std::string::npos) << c.name << "\n" << log.text();
    if (c.applied) {
      EXPECT_NE(log.text().find(" Language 4: unknown text \"bogus\""), std::string::npos);
      EXPECT_NE(log.text().find(" Language 4: no text \"retry_btn\""), std::string::npos);
    }
    window.Close();
  }
}

// A combo with more items than languages: the extra one has no file.
TEST_F(MainWindowLanguage, IndexOutsideTheTableKeepsTexts) {
  // The extra item goes before </Combo>, after the 20 shipped ones, so it is index 20.
  std::string layout = test::ReadFile(std::string(STUB_SKIN_DIR) + "/InstallSetting.xml");
  layout.insert(layout.find("</Combo>"), R"(<ListLabelElement text=" Klingon" visible="true"/>)");
  Open({{"InstallSetting.xml", layout}});
  combo_->SelectItem(0);
  const std::wstring licence = Text(L"license_text");
  // Index 20 is taken as the language index, but it has no table entry, so the English texts that
  // item 0 set remain.
  combo_->SelectItem(20);
  EXPECT_EQ(window_.LanguageIndex(), 20);
  EXPECT_EQ(Text(L"install_btn"), L"Install");
  EXPECT_EQ(Text(L"license_text"), licence);
}

}  // namespace
