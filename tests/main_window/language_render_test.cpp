// Every interface language in the shipped main window, drawn offscreen in a
// GTK process on a private Xvfb: the settings page as the window opens and
// the settings pane opened below it, and the progress page's slides with
// their captions; the licence pane, the progress page telling a lost
// connection and the finish page. All are written as PNGs for a person to look at; the test
// fails on a character no font draws, a text that does not fit its box and
// a placeholder left in a shown text. The suite closes GTK's display when it
// ends, so it has a program of its own.
#include <cairo.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "Common/install_messages.h"
#include "Common/language_document.h"
#include "Common/language_file.h"
#include "Common/slide_show.h"
#include "fixtures/xvfb_server.h"
#include "main_window/main_window_fixture.h"
#include "platform/utf8.h"
#include "ui/combo.h"
#include "ui/message_loop.h"
#include "ui/painter.h"
#include "ui/shown_texts.h"
#include "ui/tab_layout.h"
#include "ui/text_layout.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLanguageCount = 20;
constexpr int kSettingsPage = 1;

class LanguageRenders : public test::MainWindowHandlers {
 protected:
  static void SetUpTestSuite() {
    running_ = test::XvfbServer::UseForGtk() && ui::InitializeUi(nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
  }

  void SetUp() override {
    if (!running_) GTEST_SKIP() << "no X server (Xvfb) available";
    MainWindowHandlers::SetUp();
  }

  // Writes the window as `<index>-<event name>-<view>.png` and checks every
  // text it shows.
  void RenderAndCheck(int index, const std::string& view) {
    const std::string language = LanguageEventName(index);
    const fs::path png = fs::path(LANGUAGE_RENDER_DIR) /
                         (std::to_string(index) + "-" + language + "-" + view + ".png");
    EXPECT_TRUE(ui::RenderToPng(window_.GetPaintManager(), png.string())) << png;
    ui::ForEachShownText(window_.GetPaintManager(), [&](const ui::Control& control,
                                                        const ui::TextLayout& layout) {
      const std::wstring text = control.GetText();
      const std::string where = language + ", " + view + ", " +
                                platform::ToUtf8(control.GetName()) + " \"" +
                                platform::ToUtf8(text) + "\": ";
      EXPECT_EQ(layout.UnknownGlyphCount(), 0) << where << "characters no font has";
      EXPECT_FALSE(layout.Overflows())
          << where << "needs " << layout.GetSize().width << "x" << layout.GetSize().height
          << " px, its box is " << layout.GetBox().Width() << "x" << layout.GetBox().Height();
      EXPECT_EQ(text.find(L"#@!"), std::wstring::npos) << where << "a placeholder is left";
    });
  }

  // Writes the slide strip with its captions as `<index>-<event name>-slides.png`
  // and checks each caption as the window's texts are checked.
  void RenderAndCheckSlides(int index) {
    peer_.StartSlideShow();
    const SlideShow* show = peer_.slideShow();
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->slideCount(), 3);
    const std::string language = LanguageEventName(index);
    for (int slide = 0; slide < show->slideCount(); ++slide) {
      const std::string where = language + ", caption of slide " + std::to_string(slide + 1) + ": ";
      EXPECT_NE(Find((L"anima_text_" + std::to_wstring(slide + 1)).c_str())->GetText(), L"")
          << where << "no text";
      show->ForEachCaption(slide, [&](const ui::TextLayout& layout) {
        EXPECT_EQ(layout.UnknownGlyphCount(), 0) << where << "characters no font has";
        EXPECT_FALSE(layout.Overflows()) << where << "does not fit its box";
      });
    }
    const fs::path png =
        fs::path(LANGUAGE_RENDER_DIR) / (std::to_string(index) + "-" + language + "-slides.png");
    cairo_surface_t* strip = window_.GetPaintManager().FindImage(SlideShow::kStrip);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(cairo_surface_write_to_png(strip, png.c_str()), CAIRO_STATUS_SUCCESS) << png;
  }

  static bool running_;
};

bool LanguageRenders::running_ = false;

// The language is chosen as the combo chooses it, hidden items included:
// the window takes the index and applies the language's file.
TEST_F(LanguageRenders, EveryLanguageShowsItsSettingsPageAndPane) {
  fs::create_directories(LANGUAGE_RENDER_DIR);
  std::cout << "Renders of the languages: " << LANGUAGE_RENDER_DIR << std::endl;
  auto* combo = ui::As<ui::Combo>(Find(L"language_combox"));
  ASSERT_NE(combo, nullptr);
  for (int index = 0; index < kLanguageCount; ++index) {
    SCOPED_TRACE(LanguageEventName(index));
    const LanguageDocument file(index);
    if (!file.IsBuilt()) {
      ADD_FAILURE() << LanguageFilePath(index) << " does not build";
      continue;
    }
    ASSERT_TRUE(combo->SelectItem(index));
    ASSERT_EQ(window_.languageIndex(), index);
    ASSERT_EQ(Find(L"install_btn")->GetText(), file.Text(L"install_page", L"install_btn"));
    ASSERT_EQ(WindowHeight(), 360);
    RenderAndCheck(index, "settings");

    Click(L"install_setting");
    window_.GetPaintManager().OnMouseLeave();
    ASSERT_EQ(WindowHeight(), 560);
    ASSERT_EQ(Page(L"set_layout"), kSettingsPage);
    RenderAndCheck(index, "pane");

    Click(L"install_setting");
    window_.GetPaintManager().OnMouseLeave();
    RenderAndCheckSlides(index);
  }
}

// Every language's licence pane, its progress page telling a lost
// connection, and its finish page.
TEST_F(LanguageRenders, EveryLanguageShowsItsLicenceLostConnectionAndFinish) {
  fs::create_directories(LANGUAGE_RENDER_DIR);
  auto* combo = ui::As<ui::Combo>(Find(L"language_combox"));
  auto* pages = ui::As<ui::TabLayout>(Find(L"page_layout"));
  ASSERT_TRUE(combo && pages);
  for (int index = 0; index < kLanguageCount; ++index) {
    SCOPED_TRACE(LanguageEventName(index));
    // Back to the settings page as a new window shows it.
    pages->SelectItem(0);
    Find(L"finish_label")->SetVisible(false);
    ASSERT_TRUE(combo->SelectItem(index));
    Link(L"license_link");
    ASSERT_EQ(WindowHeight(), 560);
    RenderAndCheck(index, "licence");
    Link(L"license_link");

    ShowProgressPage();
    window_.SetProgress(43);
    Deliver(InstallUIMainWnd::kMsgDownloadStalled, 3, 1000);
    ASSERT_EQ(LabelText().find(L"%"), std::wstring::npos) << "the rounds are filled in";
    RenderAndCheck(index, "lost");

    Deliver(WM_INSTALL_FINISHED);
    ASSERT_TRUE(Visible(L"finish_label"));
    RenderAndCheck(index, "finished");
  }
}

}  // namespace
