// Every interface language in the shipped main window, drawn offscreen in a
// GTK process on a private Xvfb: the settings page as the window opens, the
// settings and licence panes opened below it, the progress page and its
// slides with their captions, the progress page telling a lost connection,
// the failure page, the finish page and every message box. All are written
// as PNGs for a person to look at; the test fails on a character no font
// draws, a text that does not fit its box, ink outside the box the text is
// clipped to and a placeholder left in a shown text. The suite closes GTK's
// display when it ends, so it has a program of its own.
#include <cairo.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "Common/install_messages.h"
#include "Common/language_document.h"
#include "Common/language_file.h"
#include "Common/message_box_wnd.h"
#include "Common/slide_show.h"
#include "fixtures/xvfb_server.h"
#include "main_window/main_window_fixture.h"
#include "platform/utf8.h"
#include "ui/combo.h"
#include "ui/message_loop.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/progress.h"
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
    REQUIRE_TEST_DISPLAY(running_);
    MainWindowHandlers::SetUp();
  }

  // Writes the window as `<index>-<event name>-<view>.png` and checks every
  // text it shows.
  void RenderAndCheck(int index, const std::string& view) {
    RenderAndCheck(window_.GetPaintManager(), index, view);
  }
  static void RenderAndCheck(ui::PaintManager& manager, int index, const std::string& view) {
    const std::string language = LanguageEventName(index);
    const fs::path png = fs::path(LANGUAGE_RENDER_DIR) /
                         (std::to_string(index) + "-" + language + "-" + view + ".png");
    EXPECT_TRUE(ui::RenderToPng(manager, png.string())) << png;
    ui::ForEachShownText(manager, [&](const ui::Control& control, const ui::TextLayout& layout) {
      const std::wstring text = control.GetText();
      const std::string where = language + ", " + view + ", " +
                                platform::ToUtf8(control.GetName()) + " \"" +
                                platform::ToUtf8(text) + "\": ";
      EXPECT_EQ(layout.UnknownGlyphCount(), 0) << where << "characters no font has";
      EXPECT_FALSE(layout.Overflows())
          << where << "needs " << layout.GetSize().width << "x" << layout.GetSize().height
          << " px, its box is " << layout.GetBox().Width() << "x" << layout.GetBox().Height();
      EXPECT_EQ(text.find(L"#@!"), std::wstring::npos) << where << "a placeholder is left";
      const ui::Rect ink = layout.GetInkRect();
      const ui::Rect& box = layout.GetBox();
      EXPECT_EQ(ink.Intersected(box), ink)
          << where << "ink at " << Describe(ink) << " is cut off by its box at " << Describe(box);
    });
  }

  // The window as GDK_SCALE=2 shows it, for a look at the art drawn twice as large.
  void WriteAtScaleTwo(int index, const std::string& view) {
    const fs::path png = fs::path(LANGUAGE_RENDER_DIR) / (std::to_string(index) + "-" +
                                                          LanguageEventName(index) + "-" + view +
                                                          "@2x.png");
    cairo_surface_t* surface = ui::RenderToSurface(window_.GetPaintManager(), 2);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(cairo_surface_write_to_png(surface, png.c_str()), CAIRO_STATUS_SUCCESS) << png;
    cairo_surface_destroy(surface);
  }

  static std::string Describe(const ui::Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
  }

  // Opens a box of every type over the window and checks each as the
  // window is checked, as `<index>-<event name>-box<type>.png`.
  void RenderAndCheckBoxes(int index) {
    for (int type = 0; type <= MsgAgree; ++type) {
      AnswerBoxes({{L"closebtn", [index, type] {
                      RenderAndCheck(MessageBoxWnd::Showing()->GetPaintManager(), index,
                                     "box" + std::to_string(type));
                    }}});
      (new MessageBoxWnd(static_cast<EnumMsgType>(type), index))->ShowModal(&window_);
    }
    EXPECT_EQ(TakeBoxes().size(), static_cast<std::size_t>(MsgAgree + 1));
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

  // Controls without a text are named in the language (screen readers and
  // tool tips), and the folder chooser has a title in it.
  void CheckNamesAndTitles(const LanguageDocument& file) {
    const auto text = [&file](const wchar_t* name) { return file.Text(L"install_page", name); };
    const struct {
      const wchar_t* control;
      std::wstring name;
    } named[] = {
        {L"minbtn", text(L"minbtn_tip")},
        {L"closebtn", text(L"install_closebtn")},
        {L"install_progress", text(L"install_progress_name")},
        {L"license_text", text(L"license_text_name")},
    };
    for (const auto& [control, name] : named) {
      EXPECT_NE(name, L"") << platform::ToUtf8(control);
      EXPECT_EQ(Find(control)->GetToolTip(), name) << platform::ToUtf8(control);
    }
    for (int dot = 1; dot <= 3; ++dot) {
      const std::wstring tip = Find((L"image_play_option" + std::to_wstring(dot)).c_str())->GetToolTip();
      EXPECT_NE(tip.find(std::to_wstring(dot)), std::wstring::npos) << platform::ToUtf8(tip);
      EXPECT_NE(tip.find(L'3'), std::wstring::npos) << platform::ToUtf8(tip);
      EXPECT_EQ(tip.find(L'%'), std::wstring::npos) << platform::ToUtf8(tip);
    }
    Click(L"browser_btn");
    EXPECT_NE(chooserTitle_, L"");
    EXPECT_TRUE(text(L"install_path_text").starts_with(chooserTitle_)) << "the caption, without its colon";
    EXPECT_FALSE(chooserTitle_.ends_with(L":") || chooserTitle_.ends_with(L"\uFF1A"));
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
    if (index == 0) WriteAtScaleTwo(index, "settings");

    Click(L"install_setting");
    window_.GetPaintManager().OnMouseLeave();
    ASSERT_EQ(WindowHeight(), 560);
    ASSERT_EQ(Page(L"set_layout"), kSettingsPage);
    RenderAndCheck(index, "pane");
    CheckNamesAndTitles(file);

    Click(L"install_setting");
    window_.GetPaintManager().OnMouseLeave();
    RenderAndCheckSlides(index);
  }
}

// The licence pane, the progress page and the page a failed attempt leaves,
// each reached as the user and the flow reach it, and the boxes, in every
// language.
TEST_F(LanguageRenders, EveryLanguageShowsItsLicenceProgressFailureAndBoxes) {
  fs::create_directories(LANGUAGE_RENDER_DIR);
  auto* combo = ui::As<ui::Combo>(Find(L"language_combox"));
  ASSERT_NE(combo, nullptr);
  for (int index = 0; index < kLanguageCount; ++index) {
    SCOPED_TRACE(LanguageEventName(index));
    ASSERT_TRUE(combo->SelectItem(index));
    Link(L"license_link");
    ASSERT_EQ(Page(L"set_layout"), 0);
    ASSERT_EQ(WindowHeight(), 560);
    RenderAndCheck(index, "licence");
    Link(L"license_link");
    ASSERT_EQ(WindowHeight(), 360);

    // A new attempt starts the bar afresh, as "Try again" does.
    ui::As<ui::Progress>(Find(L"install_progress"))->SetValue(0);
    ShowProgressPage();
    peer_.StartSlideShow();
    Deliver(WM_DOWNLOAD_COMPLETE);  // the bar and its label at 85 %
    RenderAndCheck(index, "progress");
    AnswerBoxes({{L"closebtn"}});
    Deliver(WM_VERIFY_FAILED);
    ASSERT_EQ(TakeBoxes(), std::vector<int>{MsgMD5Fail});
    ASSERT_TRUE(Visible(L"text_fail_advice"));
    RenderAndCheck(index, "failure");
    RenderAndCheckBoxes(index);
  }
}

// Every language's progress page telling a lost connection, and its finish
// page.
TEST_F(LanguageRenders, EveryLanguageShowsItsLostConnectionAndFinish) {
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
