// The message box built from the shipped skin, without a display: each
// type's look, the answers and what they do to the main window, the
// language file's part, the auto-run answer and the start-up refusal box.
#include "Common/message_box_wnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <cairo.h>

#include "Common/install_messages.h"
#include "Common/language_document.h"
#include "Common/startup_collaborators.h"
#include "box_fixture.h"
#include "fixtures/temp_dir.h"
#include "platform/paths.h"
#include "system/settings_file.h"
#include "system/text_conversion.h"
#include "ui/keys.h"
#include "ui/message_loop.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/shown_texts.h"
#include "ui/text_layout.h"
#include "ui/ui_tasks.h"

namespace {

using namespace std::chrono_literals;
using boxtest::OwnerWindow;

// The icon paths that iconimage shows for each type.
constexpr wchar_t kHelp[] = L"skin\\message_help.png";
constexpr wchar_t kExclamation[] = L"skin\\message_exclamation.png";
constexpr wchar_t kInformation[] = L"skin\\message_information.png";

// What the user sees of an open box.
struct BoxView {
  std::wstring icon;
  std::wstring describe;
  std::wstring question;
  std::wstring yes;
  std::wstring no;
  // Stays false when the box has no btn_no.
  bool noVisible = false;
};

// Looks up controls in the box's own paint manager, not in the owner's.
ui::Control* Find(MessageBoxWnd& box, const wchar_t* name) {
  return box.GetPaintManager().FindControl(name);
}

// A control the box lacks leaves its field empty.
BoxView ViewOf(MessageBoxWnd& box) {
  BoxView view;
  if (ui::Control* c = Find(box, L"iconimage")) view.icon = c->GetBkImage();
  if (ui::Control* c = Find(box, L"msg_describe")) view.describe = c->GetText();
  if (ui::Control* c = Find(box, L"msg_question")) view.question = c->GetText();
  if (ui::Control* c = Find(box, L"btn_yes")) view.yes = c->GetText();
  if (ui::Control* c = Find(box, L"btn_no")) {
    view.no = c->GetText();
    view.noVisible = c->IsVisible();
  }
  return view;
}

// A mouse click in the middle of a control.
void Click(MessageBoxWnd& box, const wchar_t* name) {
  // Sends move, press and release in that order, at the centre of the control's rectangle.
  ui::Control* control = Find(box, name);
  ASSERT_NE(control, nullptr) << name;
  const ui::Rect r = control->GetPos();
  const int x = (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  ui::PaintManager& m = box.GetPaintManager();
  m.OnMouseMove(x, y);
  m.OnMouseDown(x, y);
  m.OnMouseUp(x, y);
}

// Runs `task` once, `ms` from now, on the UI thread.
void RunAfter(unsigned ms, std::function<void()> task) {
  // The timer id is known only after AddUiTimer returns, so the callback reads it through a shared
  // pointer and removes its own timer, which makes it run once.
  auto id = std::make_shared<unsigned>(0);
  *id = ui::AddUiTimer(ms, [id, task = std::move(task)] {
    ui::RemoveUiTimer(*id);
    task();
  });
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A settings file with AutoRun changes how boxes answer, so each test must start without one;
    // SettingsFile removes what it writes.
    ASSERT_FALSE(std::filesystem::exists(WideToUtf8(FuntionImpl::SettingsFilePath())));
    ASSERT_TRUE(boxtest::UseShippedSkinWith());
    ASSERT_TRUE(owner_.CreateHeadless());
    owner_.ShowWindow();
  }
  void TearDown() override {
    // Delivers what the last box posted before the package is cleared.
    ui::PumpPendingMessages();
    ui::SetResourcePackage(nullptr);
  }

  // Shows a new box of `type` over the owner; `inside` runs once the box is
  // open, as the user would act on it. Returns the box's result.
  int Show(int type, std::function<void(MessageBoxWnd&)> inside, int languageIndex = 0,
           ui::WindowBase* owner = nullptr, const wchar_t* describeText = nullptr) {
    auto* box = new MessageBoxWnd(static_cast<EnumMsgType>(type), languageIndex, describeText);
    // Posted as a UI task, `inside` runs only once ShowModal's loop is running with the box open.
    ui::PostUiTask([box, inside = std::move(inside)] { inside(*box); });
    // A box nobody answers fails the test with 99 instead of hanging it.
    const unsigned guard = ui::AddUiTimer(5000, [box] { box->Close(99); });
    const int result = box->ShowModal(owner ? owner : &owner_);
    ui::RemoveUiTimer(guard);
    return result;
  }

  // The box's view, then closed with its close button.
  BoxView ViewAndClose(int type, int languageIndex = 0) {
    BoxView view;
    // The box's result is dropped; only what it showed is returned.
    Show(type, [&view](MessageBoxWnd& box) {
      view = ViewOf(box);
      Click(box, L"closebtn");
    }, languageIndex);
    return view;
  }

  OwnerWindow owner_;
};

TEST_F(MessageBoxTest, EachTypeShowsItsIconTextsAndButtons) {
  struct Case {
    int type;
    const wchar_t* icon;
    std::wstring describe;
    const wchar_t* yes;
    const wchar_t* no;  // nullptr: btn_no hidden
  };
  const Case cases[] = {
      {MsgReplace, kHelp,
       L"{f 1}#@!SoftwareName#@! is already installed on your computer. Do you want to replace "
       L"it with this version?{/f}",
       L"Replace", L"Cancel"},
      {MsgCancel, kHelp, L"{f 1}Are you sure to cancel installation?{/c}{/f}", L"Yes", L"No"},
      {MsgAppExist, kInformation,
       L"{f 1}#@!SoftwareName#@! is running now. If you want to re-install it, please close it "
       L"firstly!{/c}{/f}",
       L"OK", nullptr},
      {MsgPathError, kExclamation,
       L"{f 1}The installation path you have selected is invalid. Please choose again!{/c}{/f}",
       L"OK", nullptr},
      {MsgInstallRunTimeOut, kExclamation,
       L"{f 1}It takes more time than expected to install it. As the installation file may be "
       L"corrupt or missing, please install it  again!{/c}{/f}",
       L"Confirm", nullptr},
      {MsgMD5Fail, kExclamation, L"{f 1}Failed to verify MD5, please install it again{/c}{/f}",
       L"Confirm", nullptr},
      {MsgUrlFail, kExclamation,
       L"{f 1}Failed to connect to the server, please install it again{/c}{/f}", L"Confirm",
       nullptr},
      {MsgInternetFail, kExclamation,
       L"{f 1}Your network is disconnected. Please check to see if the network is connected "
       L"properly. {/c}{/f}",
       L"Confirm", nullptr},
      {MsgInternetTimeout, kExclamation,
       L"{f 1}Your download has been interrupted. Please check to see if the network is "
       L"connected properly. {/c}{/f}",
       L"Confirm", nullptr},
      {MsgNoEnoughSpace, kExclamation,
       L"{f 1}Insufficient disk space! Please change the storage path.{/c}{/f}", L"OK", nullptr},
      {MsgClickShortcutToLaunch, kExclamation,
       L"{f 1}You can also start #@!SoftwareName#@! from its desktop shortcut.{/f}", L"Confirm",
       nullptr},
      {MsgNotSupportSystem, kExclamation,
       L"{f 1}Only compatible with 64-bit operating systems!{/c}{/f}", L"OK", nullptr},
      {MsgAgree, kExclamation,
       L"To protect your interests and rights, please read and agree to the license agreement",
       L"Agree and Install", L"Disagree"},
      // No texts: everything empty, one (empty) button.
      {1, kHelp, L"", L"", nullptr},
  };
  for (const Case& c : cases) {
    const BoxView view = ViewAndClose(c.type);
    EXPECT_EQ(view.icon, c.icon) << c.type;
    EXPECT_EQ(view.describe, c.describe) << c.type;
    // Every English type listed has an empty question.
    EXPECT_EQ(view.question, L"") << c.type << ": English questions are empty";
    EXPECT_EQ(view.yes, c.yes) << c.type;
    EXPECT_EQ(view.noVisible, c.no != nullptr) << c.type;
    if (c.no) {
      EXPECT_EQ(view.no, c.no) << c.type;
    }
  }
}

TEST_F(MessageBoxTest, DownloadAgainBoxKeepsItsOwnTexts) {
  BoxView view;
  ui::Size size;
  const int result = Show(MessageBoxWnd::kDownloadAgainType, [&](MessageBoxWnd& box) {
    view = ViewOf(box);
    size = box.GetPaintManager().GetClientSize();
    Click(box, L"btn_yes");
  });
  EXPECT_EQ(result, 1);
  EXPECT_NE(view.describe.find(L"download the installer again"), std::wstring::npos)
      << WideToUtf8(view.describe);
  EXPECT_EQ(view.yes, L"OK");
  // The box's client area is 500 by 190.
  EXPECT_EQ(size, (ui::Size{500, 190}));
}

TEST_F(MessageBoxTest, AnswersGiveTheirResultAndActOnTheOwner) {
  enum Action { kClickYes, kClickNo, kClickClose, kEnter, kEscape };
  struct Case {
    int type;
    Action action;
    int result;
    int deletePackage;  // WM_DELETE_PACKAGE posted to the owner
  };
  // Enter gives 1, as Yes does; Escape and the close button give 2, as No does. Only MD5Fail and
  // InstallRunTimeOut post WM_DELETE_PACKAGE, and they do it for every answer.
  const Case cases[] = {
      {MsgAgree, kClickYes, 1, 0},
      {MsgAgree, kClickNo, 2, 0},
      {MsgAgree, kClickClose, 2, 0},
      {MsgAgree, kEnter, 1, 0},
      {MsgAgree, kEscape, 2, 0},
      {MsgCancel, kClickNo, 2, 0},
      {MsgMD5Fail, kClickYes, 1, 1},
      {MsgMD5Fail, kClickClose, 2, 1},
      {MsgMD5Fail, kEnter, 1, 1},
      {MsgMD5Fail, kEscape, 2, 1},
      {MsgInstallRunTimeOut, kClickYes, 1, 1},
      {MsgInstallRunTimeOut, kClickClose, 2, 1},
      {MsgUrlFail, kClickYes, 1, 0},
      {MsgUrlFail, kClickClose, 2, 0},
      {MsgReplace, kClickNo, 2, 0},
      {MsgNotSupportSystem, kEscape, 2, 0},
  };
  for (const Case& c : cases) {
    // A new owner for each case, so that Count covers only this case's posts.
    OwnerWindow owner;
    ASSERT_TRUE(owner.CreateHeadless());
    owner.ShowWindow();
    const int result = Show(c.type, [action = c.action](MessageBoxWnd& box) {
      switch (action) {
        case kClickYes: Click(box, L"btn_yes"); break;
        case kClickNo: Click(box, L"btn_no"); break;
        case kClickClose: Click(box, L"closebtn"); break;
        case kEnter: box.PostMessage(ui::WM_KEYDOWN, ui::Key::kReturn); break;
        case kEscape: box.PostMessage(ui::WM_KEYDOWN, ui::Key::kEscape); break;
      }
    }, 0, &owner);
    // Lets the owner receive what the box posted as it closed before the posts are counted.
    ui::PumpPendingMessages();
    EXPECT_EQ(result, c.result) << c.type << " action " << c.action;
    EXPECT_EQ(owner.Count(WM_DELETE_PACKAGE), c.deletePackage) << c.type << " action " << c.action;
    EXPECT_TRUE(owner.IsWindowVisible()) << c.type << " action " << c.action;
    EXPECT_TRUE(owner.IsWindowEnabled()) << c.type << " action " << c.action;
  }
}

TEST_F(MessageBoxTest, CancelAnsweredYesHidesTheOwnerAtOnce) {
  bool ownerVisibleAfterYes = true;
  const int result = Show(MsgCancel, [&](MessageBoxWnd& box) {
    Click(box, L"btn_yes");
    // Read inside the callback, right after the click and before ShowModal returns.
    ownerVisibleAfterYes = owner_.IsWindowVisible();
  });
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(ownerVisibleAfterYes);
  EXPECT_EQ(owner_.Count(WM_DELETE_PACKAGE), 0);
}

TEST_F(MessageBoxTest, OwnerIsDisabledWhileOpenAndItsMessagesGoOn) {
  bool ownerEnabledWhileOpen = true;
  int seenInside = -1;
  const int result = Show(MsgUrlFail, [&](MessageBoxWnd& box) {
    ownerEnabledWhileOpen = owner_.IsWindowEnabled();
    // The owner records messages from WM_USER up, so this post shows up in Count once it is
    // handled.
    owner_.PostMessage(ui::WM_USER + 5);
    // Queued after the post, this task expects to find the message already handled while the owner
    // is disabled.
    ui::PostUiTask([&] {
      seenInside = owner_.Count(ui::WM_USER + 5);
      Click(box, L"btn_yes");
    });
  });
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(ownerEnabledWhileOpen);
  EXPECT_EQ(seenInside, 1);
  EXPECT_TRUE(owner_.IsWindowEnabled());
}

// A flow message that arrives while a box is open opens a second one.
TEST_F(MessageBoxTest, SecondBoxOverTheFirst) {
  int second = 0;
  const int first = Show(MsgAgree, [&](MessageBoxWnd& box) {
    // The nested Show runs a second modal loop and returns before the first box gets its No.
    second = Show(MsgMD5Fail, [](MessageBoxWnd& inner) { Click(inner, L"btn_yes"); });
    // The second box has closed, but the first still holds the owner disabled.
    EXPECT_FALSE(owner_.IsWindowEnabled()) << "the first box is still open";
    Click(box, L"btn_no");
  });
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
  ui::PumpPendingMessages();
  // One post, from the MD5Fail box's Yes; Agree posts none.
  EXPECT_EQ(owner_.Count(WM_DELETE_PACKAGE), 1);
  EXPECT_TRUE(owner_.IsWindowEnabled());
}

TEST_F(MessageBoxTest, WithoutOwner) {
  auto* box = new MessageBoxWnd(MsgNotSupportSystem, 0);
  ui::PostUiTask([box] { Click(*box, L"btn_yes"); });
  EXPECT_EQ(box->ShowModal(nullptr), 1);
}

TEST_F(MessageBoxTest, WithoutASkinTheBoxIsNotShown) {
  ui::SetResourcePackage(nullptr);
  // Without a resource package the box is not shown, ShowModal returns -1 and the owner is never
  // disabled.
  EXPECT_EQ((new MessageBoxWnd(MsgCancel, 0))->ShowModal(&owner_), -1);
  EXPECT_TRUE(owner_.IsWindowEnabled());
}

TEST_F(MessageBoxTest, QuitRequestClosesTheBoxAsNo) {
  EXPECT_EQ(Show(MsgAgree, [](MessageBoxWnd&) { ui::PostQuitMessage(0); }), 2);
  // The box closes as No and leaves the quit request queued, so the next loop ends at once with
  // code 0.
  EXPECT_EQ(ui::RunMessageLoop(), 0) << "the request is left for the main loop";
}

TEST_F(MessageBoxTest, LanguageFileVariants) {
  const std::string layoutDescribe = "{f 1}Are you sure to cancel installation?{/c}{/f}";
  struct Case {
    const char* name;
    std::string languageFile;  // empty: removed from the package
    int type;
    int languageIndex;
    BoxView expected;
  };
  const std::string noMessagePage = R"(<VerticalLayout><VerticalLayout>
      <VerticalLayout name="install_page"><Label name="install_btn" text="Install"/></VerticalLayout>
    </VerticalLayout></VerticalLayout>)";
  const std::string noAgreeText = R"(<VerticalLayout><VerticalLayout>
      <VerticalLayout name="message_page">
        <Label name="AgreeInstallText" text="Agree and Install"/>
        <Label name="NotAgreeText" text="Disagree"/>
      </VerticalLayout></VerticalLayout></VerticalLayout>)";
  // A file without message_page empties all four texts but keeps the type's icon. A missing name
  // empties only that text. An unbuildable or missing file, or an index without a language, keeps
  // the layout's own texts.
  const Case cases[] = {
      {"no message_page: the four texts empty", noMessagePage, MsgAgree, 0,
       {kExclamation, L"", L"", L"", L"", true}},
      {"message_page without AgreeDesText", noAgreeText, MsgAgree, 0,
       {kExclamation, L"", L"", L"Agree and Install", L"Disagree", true}},
      {"unbuildable file: the layout's texts stay", "<VerticalLayout><Label", MsgMD5Fail, 0,
       {kExclamation, L"{f 1}Are you sure to cancel installation?{/c}{/f}", L"", L"Yes", L"No",
        false}},
      {"missing file: the layout's texts stay", "", MsgCancel, 0,
       {kHelp, L"{f 1}Are you sure to cancel installation?{/c}{/f}", L"", L"Yes", L"No", true}},
      {"index without a language", "", MsgAgree, 25,
       {kExclamation, L"{f 1}Are you sure to cancel installation?{/c}{/f}", L"", L"Yes", L"No",
        true}},
  };
  for (const Case& c : cases) {
    // Each case rebuilds the package with the English file replaced, or removed when the content
    // is empty.
    ASSERT_TRUE(boxtest::UseShippedSkinWith({{"language/language_english.xml", c.languageFile}}));
    const BoxView view = ViewAndClose(c.type, c.languageIndex);
    EXPECT_EQ(view.icon, c.expected.icon) << c.name;
    EXPECT_EQ(view.describe, c.expected.describe) << c.name;
    EXPECT_EQ(view.question, c.expected.question) << c.name;
    EXPECT_EQ(view.yes, c.expected.yes) << c.name;
    EXPECT_EQ(view.no, c.expected.no) << c.name;
    EXPECT_EQ(view.noVisible, c.expected.noVisible) << c.name;
  }
}

// A refused folder's box says the rule it broke, in every language, in
// words that fit the box; a text the language file lacks leaves the type's.
TEST_F(MessageBoxTest, PathRuleTextsReplaceTheDescriptionAndFitInEveryLanguage) {
  const wchar_t* const rules[] = {L"PathNotAbsoluteText", L"PathQuoteText", L"PathParentText",
                                  L"PathTooLongText", L"PathNotWritableText"};
  const std::string renders = WideToUtf8(platform::GetExecutableDir()) + "renders";
  std::filesystem::create_directories(renders);
  // Indices 0 to 19, the rows FindLanguageInfo holds.
  for (int language = 0; language < 20; ++language) {
    // Parsed once per language, as the expected text for every rule.
    const LanguageDocument file(language);
    for (const wchar_t* rule : rules) {
      const std::string where = std::to_string(language) + " " + WideToUtf8(rule);
      // `rule` is passed as the describe text's name, so msg_describe shows that message_page text
      // instead of the type's own.
      Show(MsgPathError, [&](MessageBoxWnd& box) {
        EXPECT_EQ(Find(box, L"msg_describe")->GetText(), file.Text(L"message_page", rule)) << where;
        EXPECT_NE(Find(box, L"msg_describe")->GetText(), L"") << where;
        if (rule == rules[4]) {  // the longest, kept in renders/ for a look
          ASSERT_TRUE(ui::RenderToPng(box.GetPaintManager(), renders + "/path_rule_" + std::to_string(language) + ".png"));
        }
        // Every text the box shows must fit its control and draw no glyph the font lacks.
        ui::ForEachShownText(box.GetPaintManager(), [&](const ui::Control& c, const ui::TextLayout& layout) {
          EXPECT_FALSE(layout.Overflows()) << where << " " << WideToUtf8(c.GetName());
          EXPECT_EQ(layout.UnknownGlyphCount(), 0) << where << " " << WideToUtf8(c.GetName());
        });
        Click(box, L"closebtn");
      }, language, nullptr, rule);
    }
  }
  // A name the language file lacks leaves the type's PathErrorDesText.
  Show(MsgPathError, [](MessageBoxWnd& box) {
    EXPECT_EQ(Find(box, L"msg_describe")->GetText(),
              LanguageDocument(0).Text(L"message_page", L"PathErrorDesText"));
    Click(box, L"closebtn");
  }, 0, nullptr, L"NoSuchText");
}

// Every box drawn as it would appear; the PNGs stay in renders/ beside the
// test program for a look.
TEST_F(MessageBoxTest, EveryTypeRendersOffscreen) {
  const std::filesystem::path dir = WideToUtf8(platform::GetExecutableDir()) + "renders";
  std::filesystem::create_directories(dir);
  // Types 0 to 14, each rendered while open and closed with its close button.
  for (int type = 0; type <= 14; ++type) {
    const std::filesystem::path png = dir / ("message_box_" + std::to_string(type) + ".png");
    std::map<std::wstring, ui::Rect> pos;
    Show(type, [&](MessageBoxWnd& box) {
      // Also records the rectangles of the controls that are visible, for the layout checks below.
      ASSERT_TRUE(ui::RenderToPng(box.GetPaintManager(), png.string()));
      for (const wchar_t* name : {L"iconimage", L"msg_describe", L"btn_yes", L"btn_no"}) {
        ui::Control* c = Find(box, name);
        if (c && c->IsVisible()) pos[name] = c->GetPos();
      }
      Click(box, L"closebtn");
    });
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.string().c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << png;
    EXPECT_EQ(cairo_image_surface_get_width(image), 500);
    EXPECT_EQ(cairo_image_surface_get_height(image), 190);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    std::set<std::uint32_t> colours;
    // Samples every second pixel in both directions, four bytes each; more than 20 distinct
    // colours means the box was drawn.
    for (int y = 0; y < 190; y += 2) {
      for (int x = 0; x < 500; x += 2) {
        colours.insert(*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4));
      }
    }
    cairo_surface_destroy(image);
    EXPECT_GT(colours.size(), 20u) << type << " looks blank";

    // The buttons sit in the middle, the icon beside the text's first line.
    const int left = pos[L"btn_yes"].left;
    // Without btn_no the button row ends at btn_yes. Centred buttons in a 500-wide box give left +
    // right within 1 of 500, for example 150 + 350.
    const int right = pos.count(L"btn_no") ? pos[L"btn_no"].right : pos[L"btn_yes"].right;
    EXPECT_LE(std::abs(left + right - 500), 1) << type << ": buttons off centre";
    // The icon's top edge must line up with the top of the description.
    EXPECT_EQ(pos[L"iconimage"].top, pos[L"msg_describe"].top) << type;
  }
}

class SettingsFile {
 public:
  // Writes the content at the settings path on construction and removes the file on destruction,
  // keeping SetUp's check true for the next test.
  explicit SettingsFile(const std::string& content)
      : file_(WideToUtf8(FuntionImpl::SettingsFilePath())) {
    test::WriteFile(file_, content);
  }
  ~SettingsFile() { std::filesystem::remove(file_); }

 private:
  std::filesystem::path file_;
};

TEST_F(MessageBoxTest, AutoRunAnswersOneButtonBoxesAfterASecond) {
  SettingsFile settings("[Settings]\nAutoRun=1\n");
  const auto start = std::chrono::steady_clock::now();
  // With AutoRun=1 a one-button box answers itself with 1 after about a second, and the answer
  // posts WM_DELETE_PACKAGE as a click would.
  EXPECT_EQ(Show(MsgMD5Fail, [](MessageBoxWnd&) {}), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
  ui::PumpPendingMessages();
  EXPECT_EQ(owner_.Count(WM_DELETE_PACKAGE), 1) << "the click's effects happen";

  // A question waits for the user.
  bool stillOpen = false;
  const int result = Show(MsgAgree, [&stillOpen](MessageBoxWnd& box) {
    // At 1300 ms the two-button box is still open; the No click then gives 2.
    RunAfter(1300, [&stillOpen, &box] {
      stillOpen = box.IsWindow();
      Click(box, L"btn_no");
    });
  });
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(stillOpen);
}

TEST_F(MessageBoxTest, NotSupportSystemBoxReturnsOnceAnswered) {
  SettingsFile settings("[Settings]\nAutoRun=1\n");
  const auto start = std::chrono::steady_clock::now();
  // Returns once AutoRun has answered the box: not before 900 ms and well within 5 seconds.
  ShowNotSupportSystemBox(0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
