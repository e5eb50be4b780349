// Keyboard use of a window: the focus walk, activation by Enter and Space,
// the drop-down list, typing into a field, and the long list that scrolls.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/test_support.h"
#include "ui/check_box.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/keys.h"
#include "ui/paint_manager.h"
#include "platform/utf8.h"

namespace {

using ui::As;
using ui::Key;

struct Recorder : ui::INotifyUI {
  void Notify(ui::Notify& msg) override {
    std::string event = msg.type + ":" + platform::ToUtf8(msg.sender->GetName());
    if (msg.type == "link") event += ":" + platform::ToUtf8(msg.link);
    events.push_back(event);
  }
  std::vector<std::string> events;
};

// 300x200. "below" lies under the client area, as the lower half of a
// collapsed window does.
constexpr const char* kLayout = R"(
<Window size="300,200">
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Button name="first" width="40"/>
      <Button name="off" width="40" enabled="false"/>
      <Button name="hidden" width="40" visible="false"/>
      <Label name="plain" width="40" text="plain"/>
      <Text name="link" width="100" showhtml="true" text="read {a terms}the terms{/a}"/>
    </HorizontalLayout>
    <HorizontalLayout height="30">
      <CheckBox name="check" width="20"/>
      <Combo name="combo" width="100">
        <ListLabelElement text="zero"/>
        <ListLabelElement text="hidden" visible="false"/>
        <ListLabelElement text="two"/>
      </Combo>
      <Edit name="edit" width="100" maxchar="8"/>
      <Edit name="shown" width="40" readonly="true" text="ro"/>
    </HorizontalLayout>
    <VerticalLayout height="40" visible="false">
      <Button name="in_hidden_layout"/>
    </VerticalLayout>
    <Control height="150"/>
    <Button name="below" height="30"/>
  </VerticalLayout>
</Window>)";

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pkg_ = ui_test::AttachLayout(manager_, kLayout);
    ASSERT_NE(manager_.GetRoot(), nullptr);
    manager_.SetClientSize(300, 200);
    manager_.AddNotifier(&recorder_);
  }

  std::string FocusName() const {
    const ui::Control* focus = manager_.GetFocus();
    return focus ? platform::ToUtf8(focus->GetName()) : "";
  }
  void Focus(const wchar_t* name) { manager_.SetFocus(manager_.FindControl(name), true); }
  bool Press(unsigned key, unsigned modifiers = 0) { return manager_.OnKeyDown(key, modifiers); }
  ui::Edit& EditField() { return *As<ui::Edit>(manager_.FindControl(L"edit")); }

  std::shared_ptr<ui::Package> pkg_;
  ui::PaintManager manager_;
  Recorder recorder_;
};

TEST_F(KeyboardTest, TabWalksWhatCanTakeTheFocusAndWraps) {
  const std::vector<std::string> forward{"first", "link", "check", "combo", "edit", "first"};
  std::vector<std::string> walked;
  for (size_t i = 0; i < forward.size(); ++i) {
    EXPECT_TRUE(Press(Key::kTab));
    walked.push_back(FocusName());
  }
  EXPECT_EQ(walked, forward) << "disabled, hidden, off-screen, plain and read-only controls skipped";
  EXPECT_TRUE(manager_.IsFocusVisible());

  walked.clear();
  for (int i = 0; i < 3; ++i) {
    Press(Key::kTab, ui::KeyModifier::kShift);
    walked.push_back(FocusName());
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"edit", "combo", "check"}));

  // Focus on a control that went away: the walk starts over.
  Focus(L"first");
  manager_.FindControl(L"first")->SetVisible(false);
  Press(Key::kTab);
  EXPECT_EQ(FocusName(), "link");
  manager_.SetClientSize(300, 400);
  Press(Key::kTab, ui::KeyModifier::kShift);
  EXPECT_EQ(FocusName(), "below") << "a taller window brings its lower controls in";
}

TEST_F(KeyboardTest, EnterAndSpaceActivateTheFocusedControl) {
  struct Case {
    const wchar_t* focus;
    unsigned key;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {L"first", Key::kReturn, {"click:first"}},
      {L"first", Key::kSpace, {"click:first"}},
      {L"check", Key::kSpace, {"click:check", "selectchanged:check"}},
      {L"link", Key::kReturn, {"link:link:terms"}},
  };
  for (const Case& c : cases) {
    recorder_.events.clear();
    Focus(c.focus);
    EXPECT_TRUE(Press(c.key));
    EXPECT_EQ(recorder_.events, c.events) << platform::ToUtf8(c.focus);
  }
  EXPECT_TRUE(As<ui::CheckBox>(manager_.FindControl(L"check"))->GetCheck());

  // What the focus does not use is left to the window.
  recorder_.events.clear();
  Focus(L"first");
  EXPECT_FALSE(Press(Key::kEscape));
  manager_.SetFocus(nullptr);
  EXPECT_FALSE(Press(Key::kReturn));
  // A focused control that was disabled meanwhile does nothing.
  Focus(L"first");
  manager_.FindControl(L"first")->SetEnabled(false);
  EXPECT_FALSE(Press(Key::kReturn));
  EXPECT_TRUE(recorder_.events.empty());
}

TEST_F(KeyboardTest, ComboByKeyboard) {
  auto* combo = As<ui::Combo>(manager_.FindControl(L"combo"));
  const ui::ComboDropDown& list = manager_.GetDropDown();
  Focus(L"combo");

  // Closed: the arrows step over hidden items and stop at the ends.
  EXPECT_TRUE(Press(Key::kDown));
  EXPECT_EQ(combo->GetCurSel(), 0);
  Press(Key::kDown);
  EXPECT_EQ(combo->GetCurSel(), 2);
  Press(Key::kDown);
  EXPECT_EQ(combo->GetCurSel(), 2);

  // Open: the arrows move the highlight only; Escape closes without choosing.
  Press(Key::kSpace);
  ASSERT_TRUE(list.IsOpen());
  Press(Key::kUp);
  EXPECT_EQ(list.GetHotItem(), 0);
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_TRUE(Press(Key::kEscape)) << "the list's Escape does not reach the window";
  EXPECT_FALSE(list.IsOpen());
  EXPECT_EQ(combo->GetCurSel(), 2);

  Press(Key::kReturn);
  Press(Key::kUp);
  recorder_.events.clear();
  Press(Key::kReturn);
  EXPECT_FALSE(list.IsOpen());
  EXPECT_EQ(combo->GetCurSel(), 0);
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"itemselect:combo"}));
}

TEST_F(KeyboardTest, TypingIntoAField) {
  ui::Edit& edit = EditField();
  EXPECT_FALSE(manager_.WantsTextInput());
  EXPECT_FALSE(manager_.OnTextInput(L"lost")) << "no field has the focus";

  // A click focuses the field without a focus mark.
  const ui::Rect box = edit.GetPos();
  manager_.OnMouseDown(box.left + 2, box.top + 5);
  manager_.OnMouseUp(box.left + 2, box.top + 5);
  EXPECT_EQ(FocusName(), "edit");
  EXPECT_FALSE(manager_.IsFocusVisible());
  ASSERT_TRUE(manager_.WantsTextInput());

  struct Step {
    unsigned key;           // 0: type `text`
    const wchar_t* text;
    const wchar_t* result;
    size_t caret;
  };
  const Step steps[] = {
      {0, L"/opt", L"/opt", 4},
      {Key::kHome, nullptr, L"/opt", 0},
      {0, L"x\ny\t", L"xy/opt", 2},  // control characters stay out
      {Key::kRight, nullptr, L"xy/opt", 3},
      {Key::kBack, nullptr, L"xyopt", 2},
      {Key::kDelete, nullptr, L"xypt", 2},
      {Key::kEnd, nullptr, L"xypt", 4},
      {Key::kDelete, nullptr, L"xypt", 4},
      {0, L"/Brisko", L"xypt/Bri", 8},  // cut at maxchar
      {Key::kLeft, nullptr, L"xypt/Bri", 7},
      {0, L"é", L"xypt/Bri", 7},  // full
  };
  for (const Step& step : steps) {
    if (step.key) {
      EXPECT_TRUE(Press(step.key));
    } else {
      EXPECT_TRUE(manager_.OnTextInput(step.text));
    }
    EXPECT_EQ(edit.GetText(), step.result);
    EXPECT_EQ(edit.GetCaret(), step.caret) << platform::ToUtf8(step.result);
  }
  EXPECT_EQ(std::count(recorder_.events.begin(), recorder_.events.end(), "textchanged:edit"), 5);

  // Text set by the program puts the caret at its end; Enter is the window's.
  edit.SetText(L"/home");
  EXPECT_EQ(edit.GetCaret(), 5u);
  EXPECT_FALSE(Press(Key::kReturn));

  // A read-only field takes neither the focus nor text.
  ui::Edit& shown = *As<ui::Edit>(manager_.FindControl(L"shown"));
  manager_.SetFocus(&shown);
  EXPECT_FALSE(manager_.OnTextInput(L"x"));
  EXPECT_EQ(shown.GetText(), L"ro");
}

// The caret steps over what a reader sees as one character, and as the
// text is drawn: Left in Arabic goes on through the word.
TEST_F(KeyboardTest, CaretStepsOverGraphemesAsDrawn) {
  struct Case {
    const wchar_t* text;
    bool from_start;  // Home first, else the caret is at the end
    unsigned key;
    const wchar_t* result;
    size_t caret;
  };
  const wchar_t* const kAccent = L"e\u0301x";          // e + combining acute, x
  const wchar_t* const kFlag = L"\U0001F1E9\U0001F1EA";  // two regional indicators
  const wchar_t* const kArabic = L"\u0633\u0644\u0627\u0645";
  const Case cases[] = {
      {kAccent, false, Key::kLeft, kAccent, 2},
      {kAccent, true, Key::kRight, kAccent, 2},
      {kAccent, true, Key::kDelete, L"x", 0},
      {L"e\u0301", false, Key::kBack, L"", 0},  // a Latin letter goes with its accent
      {L"\u0915\u093F", false, Key::kBack, L"\u0915", 1},  // Devanagari: the vowel sign alone
      {kFlag, false, Key::kLeft, kFlag, 0},
      {kFlag, false, Key::kBack, L"", 0},
      {kArabic, true, Key::kLeft, kArabic, 1},  // the start is drawn at the right
      {kArabic, true, Key::kRight, kArabic, 0},
      {L"ab", false, Key::kRight, L"ab", 2},
      {L"ab", true, Key::kBack, L"ab", 0},
  };
  ui::Edit& edit = EditField();
  Focus(L"edit");
  for (const Case& c : cases) {
    edit.SetText(c.text);
    if (c.from_start) Press(Key::kHome);
    EXPECT_TRUE(Press(c.key));
    EXPECT_EQ(edit.GetText(), c.result) << platform::ToUtf8(c.text) << " key " << c.key;
    EXPECT_EQ(edit.GetCaret(), c.caret) << platform::ToUtf8(c.text) << " key " << c.key;
  }
}

TEST_F(KeyboardTest, ClickPlacesTheCaret) {
  ui::Edit& edit = EditField();
  edit.SetText(L"abcdef");
  const ui::Rect box = edit.GetTextRect();
  manager_.OnMouseDown(box.left, box.top + box.Height() / 2);
  EXPECT_EQ(edit.GetCaret(), 0u);
  manager_.OnMouseDown(box.right - 1, box.top + box.Height() / 2);
  EXPECT_EQ(edit.GetCaret(), 6u) << "past the text: at its end";
}

// Selection as a GTK entry has it: Shift with a movement extends, a plain
// movement collapses, and typing, Backspace, Delete and Cut replace what is
// selected, even in a full field. Copy and Cut go to the clipboard.
TEST_F(KeyboardTest, SelectingReplacingAndCopyingInAField) {
  ui::Edit& edit = EditField();
  std::vector<std::wstring> clipboard;
  manager_.SetClipboardWriter([&clipboard](const std::wstring& text) { clipboard.push_back(text); });
  Focus(L"edit");
  edit.SetText(L"/opt/app");  // full: maxchar is 8
  constexpr unsigned kShift = ui::KeyModifier::kShift;
  constexpr unsigned kCtrl = ui::KeyModifier::kControl;
  struct Step {
    unsigned key;  // 0: type `typed`
    unsigned modifiers;
    const wchar_t* typed;
    const wchar_t* text;
    std::size_t first, last;  // the selection
    std::size_t caret;
  };
  const Step steps[] = {
      {Key::kLeft, kShift, nullptr, L"/opt/app", 7, 8, 7},
      {Key::kLeft, kShift, nullptr, L"/opt/app", 6, 8, 6},
      {Key::kHome, kShift, nullptr, L"/opt/app", 0, 8, 0},
      {Key::kRight, 0, nullptr, L"/opt/app", 8, 8, 8},  // collapses to the end
      {Key::kHome, 0, nullptr, L"/opt/app", 0, 0, 0},
      {Key::kEnd, kShift, nullptr, L"/opt/app", 0, 8, 8},
      {Key::kLeft, 0, nullptr, L"/opt/app", 0, 0, 0},  // collapses to the start
      {Key::kRight, kShift, nullptr, L"/opt/app", 0, 1, 1},
      {0, 0, L"x", L"xopt/app", 1, 1, 1},  // replaces although the field is full
      {0, 0, L"y", L"xopt/app", 1, 1, 1},  // full again
      {Key::kA, kCtrl, nullptr, L"xopt/app", 0, 8, 8},
      {Key::kC, kCtrl, nullptr, L"xopt/app", 0, 8, 8},
      {0, 0, L"/srv/ab", L"/srv/ab", 7, 7, 7},
      {Key::kLeft, kShift, nullptr, L"/srv/ab", 6, 7, 6},
      {Key::kLeft, kShift, nullptr, L"/srv/ab", 5, 7, 5},
      {Key::kDelete, 0, nullptr, L"/srv/", 5, 5, 5},
      {Key::kLeft, kShift, nullptr, L"/srv/", 4, 5, 4},
      {Key::kBack, 0, nullptr, L"/srv", 4, 4, 4},
      {Key::kC, kCtrl, nullptr, L"/srv", 4, 4, 4},  // nothing selected: nothing copied
      {Key::kHome, kShift, nullptr, L"/srv", 0, 4, 0},
      {Key::kX, kCtrl, nullptr, L"", 0, 0, 0},
  };
  for (const Step& step : steps) {
    if (step.key) {
      EXPECT_TRUE(Press(step.key, step.modifiers)) << step.key;
    } else {
      EXPECT_TRUE(manager_.OnTextInput(step.typed));
    }
    const std::string at = platform::ToUtf8(step.text) + " after key " + std::to_string(step.key);
    EXPECT_EQ(edit.GetText(), step.text) << at;
    EXPECT_EQ(edit.GetSelection(), std::make_pair(step.first, step.last)) << at;
    EXPECT_EQ(edit.GetCaret(), step.caret) << at;
  }
  EXPECT_EQ(clipboard, (std::vector<std::wstring>{L"xopt/app", L"/srv"}));
  EXPECT_EQ(std::count(recorder_.events.begin(), recorder_.events.end(), "textchanged:edit"), 5);

  // Text set by the program selects nothing.
  edit.SetText(L"/home");
  EXPECT_EQ(edit.GetSelection(), std::make_pair(std::size_t{5}, std::size_t{5}));
  EXPECT_TRUE(edit.GetSelectedText().empty());
}

// The mouse selects by dragging and a word by a double click; a release
// ends the drag.
TEST_F(KeyboardTest, MouseSelectsByDragAndDoubleClick) {
  ui::Edit& edit = EditField();
  edit.SetText(L"/opt/app");
  const ui::Rect box = edit.GetTextRect();
  const int y = box.top + box.Height() / 2;
  const int end_x = edit.GetCaretRect().left;  // the caret is after the text
  manager_.OnMouseDown(box.left, y);
  ASSERT_EQ(FocusName(), "edit");
  manager_.OnMouseMove(end_x + 20, y);
  EXPECT_EQ(edit.GetSelectedText(), L"/opt/app") << "dragged past the end";
  manager_.OnMouseMove(box.left + 1, y);
  EXPECT_EQ(edit.GetSelection(), std::make_pair(std::size_t{0}, std::size_t{0})) << "and back";
  manager_.OnMouseMove(end_x, y);
  manager_.OnMouseUp(end_x, y);
  manager_.OnMouseMove(box.left, y);
  EXPECT_EQ(edit.GetSelectedText(), L"/opt/app") << "moving after the release changes nothing";

  struct Case {
    int x;
    const wchar_t* word;
  };
  const Case cases[] = {
      {end_x - 2, L"app"},
      {box.left + 1, L""},  // the separator before "opt" is no word
  };
  for (const Case& c : cases) {
    manager_.OnMouseDown(c.x, y);
    manager_.OnMouseUp(c.x, y);
    manager_.OnMouseDown(c.x, y);
    manager_.OnMouseDoubleClick(c.x, y);
    manager_.OnMouseMove(c.x + 1, y);
    manager_.OnMouseUp(c.x + 1, y);
    EXPECT_EQ(edit.GetSelectedText(), c.word) << c.x;
  }
}

TEST_F(KeyboardTest, DisabledWindowTakesNoKeys) {
  Focus(L"edit");
  manager_.SetInputEnabled(false);
  EXPECT_FALSE(Press(Key::kTab));
  EXPECT_FALSE(manager_.OnTextInput(L"x"));
  EXPECT_EQ(EditField().GetText(), L"");
}

// Twenty items do not fit over or under the combo: the list keeps inside the
// window and scrolls, by wheel and by keyboard.
TEST(ComboListTest, LongListScrollsInsideTheWindow) {
  std::string layout = R"(<Window size="200,300"><VerticalLayout>
      <Control height="120"/><Combo name="combo" height="30">)";
  for (int i = 0; i < 20; ++i) layout += "<ListLabelElement text=\"" + std::to_string(i) + "\"/>";
  layout += "</Combo><Control/></VerticalLayout></Window>";
  ui::PaintManager manager;
  const auto pkg = ui_test::AttachLayout(manager, layout.c_str());
  ASSERT_NE(manager.GetRoot(), nullptr);
  manager.SetClientSize(200, 300);
  auto* combo = As<ui::Combo>(manager.FindControl(L"combo"));
  combo->SelectItem(0);
  manager.SetFocus(combo, true);

  manager.OnKeyDown(Key::kSpace, 0);
  const ui::ComboDropDown& list = manager.GetDropDown();
  ASSERT_TRUE(list.IsOpen());
  const ui::Rect rect = list.GetRect();
  EXPECT_EQ(rect.top, 150) << "below the combo, where there is more room";
  EXPECT_EQ(rect.bottom, 300);
  EXPECT_EQ(list.GetScrollRange(), 20 * 30 - 150);
  EXPECT_EQ(list.ItemAt(10, rect.top + 5), 0);

  manager.OnMouseWheel(10, rect.top + 5, 1);
  EXPECT_GT(list.GetScrollPos(), 0);
  EXPECT_NE(list.ItemAt(10, rect.top + 5), 0);
  EXPECT_EQ(list.ItemAt(10, rect.top - 5), -1) << "rows scrolled out are not hit";

  for (int i = 0; i < 25; ++i) manager.OnKeyDown(Key::kDown, 0);
  EXPECT_EQ(list.GetHotItem(), 19);
  EXPECT_EQ(list.GetScrollPos(), list.GetScrollRange()) << "the last item in view";
  EXPECT_EQ(list.ItemAt(10, rect.bottom - 1), 19);
  manager.OnKeyDown(Key::kReturn, 0);
  EXPECT_EQ(combo->GetCurSel(), 19);

  // Reopened, the chosen item is in view.
  manager.OnKeyDown(Key::kReturn, 0);
  EXPECT_EQ(list.ItemAt(10, rect.bottom - 1), 19);
}

}  // namespace
