/*
 * Drives a PaintManager with synthetic mouse events over a layout parsed from the inline XML
 * below, then checks the notifications it raises, its hot and pressed controls, caption and
 * clickable hit tests, tool tips and the combo's drop-down list. SetUp attaches the layout and
 * registers Recorder, which turns each notification into a "type:sender" string and also keeps
 * link targets and item-select arguments. The fixture's Click sends a move, a press and a release
 * in that order at one point. Tests clear the recorder between phases, so each expectation covers
 * only the events of its own phase.
 */
#include <gtest/gtest.h>

#include "tests/ui/test_support.h"
#include "ui/check_box.h"
#include "ui/combo.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "platform/utf8.h"

namespace {

using ui::As;

// Keeps notifications in arrival order; a notification with no sender is stored as its type
// followed by a bare colon.
struct Recorder : ui::INotifyUI {
  void Notify(ui::Notify& msg) override {
    events.push_back(msg.type + ":" + (msg.sender ? platform::ToUtf8(msg.sender->GetName()) : ""));
    // The link's target from the markup, for example L"go" from "{a go}LINKLINK{/a}".
    if (msg.type == "link") links.push_back(msg.link);
    // Stores (wparam, lparam) as sent. In the combo test, choosing item 2 with nothing selected
    // records {2, -1}, and SelectItem(0) afterwards records {0, 2}.
    if (msg.type == "itemselect") items.emplace_back(msg.wparam, msg.lparam);
  }
  std::vector<std::string> events;
  std::vector<std::wstring> links;
  std::vector<std::pair<std::uintptr_t, std::intptr_t>> items;
};

// 300x200, caption the top 40 pixels (with 10 px margins left and right).
constexpr const char* kLayout = R"(
<Window size="300,200" caption="10,0,10,40">
  <VerticalLayout>
    <HorizontalLayout height="40">
      <Button name="a" width="50"/>
      <Button name="off" width="50" enabled="false" tooltip="Not now"/>
      <Text name="link" width="150" showhtml="true" text="{a go}LINKLINK{/a} plain text"/>
    </HorizontalLayout>
    <HorizontalLayout height="40" tooltip="Choices">
      <Button name="b" width="50"/>
      <CheckBox name="check" width="50" tooltip="Tick"/>
      <Option name="o1" group="g" width="50" selected="true"/>
      <Option name="o2" group="g" width="50"/>
      <Option name="solo" width="50"/>
    </HorizontalLayout>
    <Combo name="combo" height="20" width="100">
      <ListLabelElement text="zero" tooltip="Zero"/>
      <ListLabelElement text="hidden" visible="false" tooltip="Hidden"/>
      <ListLabelElement text="two"/>
    </Combo>
    <HorizontalLayout height="30">
      <Text name="for_check" width="150" showhtml="true" for="check"
            text="{a more}LINK{/a} ticks the box"/>
      <Label name="for_off" width="100" for="off" text="for a disabled one"/>
    </HorizontalLayout>
    <Control/>
  </VerticalLayout>
</Window>)";

// Each test gets a fresh manager with kLayout attached and recorder_ listening, so no hot, pressed
// or selection state carries over from another test.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The returned package is kept in pkg_ for the whole test, next to the manager that was given
    // the layout.
    pkg_ = ui_test::AttachLayout(manager_, kLayout);
    ASSERT_NE(manager_.GetRoot(), nullptr);
    // Only notifications raised after this line reach recorder_.
    manager_.AddNotifier(&recorder_);
  }

  // Centre of a control.
  std::pair<int, int> At(const wchar_t* name) {
    // The name must be one from kLayout, because the result of FindControl is used without a
    // check. The centre comes from integer halving: a rect from left 50 to right 100 gives x 75.
    const ui::Rect r = manager_.FindControl(name)->GetPos();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // The move comes first so the control under the point is already hot when the press arrives, as
  // it would be with a real pointer.
  void Click(int x, int y) {
    manager_.OnMouseMove(x, y);
    manager_.OnMouseDown(x, y);
    manager_.OnMouseUp(x, y);
  }
  void Click(const wchar_t* name) {
    const auto [x, y] = At(name);
    Click(x, y);
  }

  std::shared_ptr<ui::Package> pkg_;
  ui::PaintManager manager_;
  Recorder recorder_;
};

// Each case replays its steps against the same manager and compares only the events that case
// produced.
TEST_F(InputTest, ClickOnlyWhenReleasedOverThePressedControl) {
  struct Step {
    enum Kind { kMove, kDown, kUp, kLeave } kind;
    // The empty spot is (290, 190). The rows above take 40 + 40 + 20 + 30 = 130 pixels of the 200,
    // so that point falls in the bare Control that fills the rest.
    const wchar_t* over;  // nullptr: an empty spot
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"press and release", {{Step::kDown, L"a"}, {Step::kUp, L"a"}}, {"click:a"}},
      {"released elsewhere", {{Step::kDown, L"a"}, {Step::kUp, L"b"}}, {}},
      {"out and back in",
       {{Step::kDown, L"a"}, {Step::kMove, nullptr}, {Step::kMove, L"a"}, {Step::kUp, L"a"}},
       {"click:a"}},
      {"pressed elsewhere", {{Step::kDown, nullptr}, {Step::kMove, L"a"}, {Step::kUp, L"a"}}, {}},
      {"left the window while pressed",
       {{Step::kDown, L"a"}, {Step::kLeave, nullptr}, {Step::kUp, L"b"}}, {}},
      {"disabled", {{Step::kDown, L"off"}, {Step::kUp, L"off"}}, {}},
      {"two clicks", {{Step::kDown, L"b"}, {Step::kUp, L"b"}, {Step::kDown, L"b"}, {Step::kUp, L"b"}},
       {"click:b", "click:b"}},
  };
  for (const Case& c : cases) {
    // Only the recorder is cleared between cases; every case ends with a release or a leave, so no
    // press is left over for the next one.
    recorder_.events.clear();
    for (const Step& step : c.steps) {
      const auto [x, y] = step.over ? At(step.over) : std::pair<int, int>{290, 190};
      switch (step.kind) {
        case Step::kMove: manager_.OnMouseMove(x, y); break;
        case Step::kDown: manager_.OnMouseDown(x, y); break;
        case Step::kUp: manager_.OnMouseUp(x, y); break;
        case Step::kLeave: manager_.OnMouseLeave(); break;
      }
    }
    EXPECT_EQ(recorder_.events, c.events) << c.name;
  }
}

// While a press is held, only the pressed control can be hot. After the release, the control under
// the pointer becomes hot again.
TEST_F(InputTest, HotAndPressedFollowTheMouse) {
  ui::Control* a = manager_.FindControl(L"a");
  const auto [x, y] = At(L"a");
  manager_.OnMouseMove(x, y);
  EXPECT_EQ(manager_.GetHotControl(), a);
  manager_.OnMouseDown(x, y);
  EXPECT_EQ(manager_.GetPressedControl(), a);
  const auto [bx, by] = At(L"b");
  manager_.OnMouseMove(bx, by);
  EXPECT_EQ(manager_.GetHotControl(), nullptr) << "only the pressed control lights up";
  manager_.OnMouseUp(bx, by);
  EXPECT_EQ(manager_.GetPressedControl(), nullptr);
  EXPECT_EQ(manager_.GetHotControl(), manager_.FindControl(L"b"));
  manager_.OnMouseLeave();
  EXPECT_EQ(manager_.GetHotControl(), nullptr);
  const auto [ox, oy] = At(L"off");
  manager_.OnMouseMove(ox, oy);
  EXPECT_EQ(manager_.GetHotControl(), nullptr) << "disabled controls do not light up";
}

TEST_F(InputTest, CheckBoxTogglesAndOptionsAreExclusive) {
  auto* check = As<ui::CheckBox>(manager_.FindControl(L"check"));
  Click(L"check");
  EXPECT_TRUE(check->GetCheck());
  // A toggle first reports the click, then the change of state.
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"click:check", "selectchanged:check"}));
  Click(L"check");
  EXPECT_FALSE(check->GetCheck());

  auto* o1 = As<ui::Option>(manager_.FindControl(L"o1"));
  auto* o2 = As<ui::Option>(manager_.FindControl(L"o2"));
  recorder_.events.clear();
  Click(L"o2");
  EXPECT_TRUE(o2->IsSelected());
  EXPECT_FALSE(o1->IsSelected());
  // In a group, the option that loses the selection is reported before the one that gains it.
  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{"click:o2", "selectchanged:o1", "selectchanged:o2"}));
  recorder_.events.clear();
  Click(L"o2");
  EXPECT_TRUE(o2->IsSelected()) << "a grouped option stays selected";
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"click:o2"}));

  auto* solo = As<ui::Option>(manager_.FindControl(L"solo"));
  Click(L"solo");
  Click(L"solo");
  EXPECT_FALSE(solo->IsSelected()) << "an option without a group toggles";
  EXPECT_TRUE(o2->IsSelected());

  recorder_.events.clear();
  // The second argument only silences notifications; the group rule still clears o2.
  o1->Selected(true, false);
  EXPECT_FALSE(o2->IsSelected());
  EXPECT_TRUE(recorder_.events.empty()) << "notify=false is silent";
}

// A label for a check box clicks it wherever it is clicked but on a link.
TEST_F(InputTest, LabelForACheckBoxTogglesIt) {
  auto* check = As<ui::CheckBox>(manager_.FindControl(L"check"));
  const ui::Rect label = manager_.FindControl(L"for_check")->GetPos();
  const int y = (label.top + label.bottom) / 2;
  // label.right - 3 falls on the plain text " ticks the box" after the link, so the click goes
  // through to the check box.
  Click(label.right - 3, y);
  EXPECT_TRUE(check->GetCheck());
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"click:check", "selectchanged:check"}));
  Click(label.right - 3, y);
  EXPECT_FALSE(check->GetCheck());

  recorder_.events.clear();
  // label.left + 3 falls on the leading LINK markup, which raises a link from the label instead of
  // toggling the box.
  Click(label.left + 3, y);
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"link:for_check"}));
  EXPECT_FALSE(check->GetCheck());

  recorder_.events.clear();
  Click(L"for_off");
  EXPECT_TRUE(recorder_.events.empty()) << "a disabled control is not clicked through its label";
}

// The caption "10,0,10,40" is the top 40 pixels, less 10 pixels at each side. That is why x 5 and
// x 295 fall in the margins and y 45 falls below the caption.
TEST_F(InputTest, CaptionAreaExcludesMarginsAndClickableControls) {
  struct Case {
    int x, y;
    bool caption;
  };
  const auto [ax, ay] = At(L"a");
  const auto [ox, oy] = At(L"off");
  const ui::Rect link = manager_.FindControl(L"link")->GetPos();
  // link.top + 20 is the middle of the 40-pixel first row, and the rows stay inside the caption
  // height.
  const Case cases[] = {
      {ax, ay, false},                      // an enabled button
      {ox, oy, true},                       // a disabled one
      {link.left + 3, link.top + 20, false}, // a markup link
      {link.right - 3, link.top + 20, true}, // the text after it
      {5, 20, false},                       // left margin
      {295, 20, false},                     // right margin
      {150, 45, false},                     // below the caption
  };
  for (const Case& c : cases) {
    EXPECT_EQ(manager_.IsCaptionAt(c.x, c.y), c.caption) << c.x << "," << c.y;
  }
}

TEST_F(InputTest, LinkClickRaisesLink) {
  const ui::Rect link = manager_.FindControl(L"link")->GetPos();
  manager_.OnMouseMove(link.left + 3, link.top + 20);
  // The hot link is given as the index of the link inside its control; LINKLINK is the first link,
  // so 0.
  EXPECT_EQ(manager_.GetHotLink(), 0);
  Click(link.left + 3, link.top + 20);
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"link:link"}));
  EXPECT_EQ(recorder_.links, (std::vector<std::wstring>{L"go"}));
  recorder_.events.clear();
  Click(link.right - 3, link.top + 20);
  EXPECT_TRUE(recorder_.events.empty()) << "plain text is not clickable";
}

TEST_F(InputTest, ComboDropDownChoosesVisibleItems) {
  auto* combo = As<ui::Combo>(manager_.FindControl(L"combo"));
  EXPECT_EQ(combo->GetCurSel(), -1);
  Click(L"combo");
  const ui::ComboDropDown& drop_down = manager_.GetDropDown();
  ASSERT_TRUE(drop_down.IsOpen());
  ASSERT_EQ(drop_down.GetRows().size(), 2u) << "the hidden item is not listed";
  // Rows keep the layout's item indices, so with item 1 hidden the second row is item 2.
  EXPECT_EQ(drop_down.GetRows()[1].item, 2);
  // The open list is not caption, so a press on it cannot start a window drag.
  EXPECT_FALSE(manager_.IsCaptionAt(drop_down.GetRect().left + 1, drop_down.GetRect().top + 1));

  const ui::Rect row = drop_down.GetRows()[1].rect;
  manager_.OnMouseMove(row.left + 5, row.top + 5);
  EXPECT_EQ(drop_down.GetHotItem(), 2);
  Click(row.left + 5, row.top + 5);
  EXPECT_FALSE(drop_down.IsOpen());
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_EQ(combo->GetText(), L"two");
  EXPECT_EQ(recorder_.items, (std::vector<std::pair<std::uintptr_t, std::intptr_t>>{{2, -1}}));

  // A press outside closes the list without clicking what is under it.
  Click(L"combo");
  ASSERT_TRUE(drop_down.IsOpen());
  recorder_.events.clear();
  // The press outside only closes the list; button a raises no click.
  Click(L"a");
  EXPECT_FALSE(drop_down.IsOpen());
  EXPECT_TRUE(recorder_.events.empty());

  // 7 is past the three items, so the call fails and no itemselect is recorded, which is why
  // back() below is the SelectItem(0) entry.
  EXPECT_FALSE(combo->SelectItem(7));
  EXPECT_TRUE(combo->SelectItem(0));
  EXPECT_EQ(recorder_.items.back(), (std::pair<std::uintptr_t, std::intptr_t>{0, 2}));
}

// Tool tips as the layout gives them: the innermost control under the point
// that has one (disabled ones too), a drop-down row's own, none while input
// is off. The area is where the tip holds.
TEST_F(InputTest, ToolTipsComeFromTheControlOrRowUnderThePoint) {
  struct Case {
    const wchar_t* control;
    const wchar_t* tip;
    // nullptr means the case does not check the area.
    const wchar_t* area;  // whose position the tip holds for
  };
  const Case cases[] = {
      {L"a", L"", nullptr},
      {L"off", L"Not now", L"off"},
      {L"check", L"Tick", L"check"},
      {L"b", L"Choices", nullptr},
      {L"combo", L"", nullptr},
  };
  for (const Case& c : cases) {
    const auto [x, y] = At(c.control);
    ui::Rect area;
    EXPECT_EQ(manager_.ToolTipAt(x, y, &area), c.tip) << platform::ToUtf8(c.control);
    if (c.area) {
      EXPECT_EQ(area, manager_.FindControl(c.area)->GetPos());
    }
  }
  ui::Rect area;
  const ui::Rect row_b = manager_.FindControl(L"b")->GetPos();
  EXPECT_EQ(manager_.ToolTipAt(row_b.left + 1, row_b.top + 1, &area), L"Choices");
  // The tip for b comes from its parent row, so the area is the whole row's rect and not the
  // button's.
  EXPECT_EQ(area, manager_.FindControl(L"b")->GetParent()->GetPos());

  Click(L"combo");
  const ui::ComboDropDown& drop_down = manager_.GetDropDown();
  ASSERT_EQ(drop_down.GetRows().size(), 2u);
  const ui::Rect zero = drop_down.GetRows()[0].rect;
  const ui::Rect two = drop_down.GetRows()[1].rect;
  EXPECT_EQ(manager_.ToolTipAt(zero.left + 2, zero.top + 2, &area), L"Zero");
  // The row's rect is clipped to the drop-down's own rect.
  EXPECT_EQ(area, zero.Intersected(drop_down.GetRect()));
  EXPECT_EQ(manager_.ToolTipAt(two.left + 2, two.top + 2, &area), L"");

  // With input off, even a control that has its own tip gives none.
  manager_.SetInputEnabled(false);
  const auto [cx, cy] = At(L"check");
  EXPECT_EQ(manager_.ToolTipAt(cx, cy, &area), L"");
}

// The owner of a modal window: no clicks, no hover, no caption drag, and a
// press begun before it was disabled does not click after.
TEST_F(InputTest, DisabledInputIsIgnored) {
  const auto [ax, ay] = At(L"a");
  manager_.OnMouseMove(ax, ay);
  manager_.OnMouseDown(ax, ay);
  // Disabling drops the press that is held and clears the hot control at once.
  manager_.SetInputEnabled(false);
  EXPECT_FALSE(manager_.IsInputEnabled());
  EXPECT_EQ(manager_.GetPressedControl(), nullptr);
  EXPECT_EQ(manager_.GetHotControl(), nullptr);
  manager_.OnMouseUp(ax, ay);
  Click(L"b");
  Click(L"check");
  manager_.OnMouseMove(ax, ay);
  EXPECT_EQ(manager_.GetHotControl(), nullptr);
  // These coordinates counted as caption while input was enabled, as the caption test shows.
  const auto [ox, oy] = At(L"off");  // caption while enabled
  EXPECT_FALSE(manager_.IsCaptionAt(ox, oy)) << "no drag by the caption";
  EXPECT_FALSE(manager_.IsClickableAt(ax, ay));
  EXPECT_TRUE(recorder_.events.empty());

  manager_.SetInputEnabled(true);
  // This release would have completed the earlier press on a, but that press was dropped.
  manager_.OnMouseUp(ax, ay);
  EXPECT_TRUE(recorder_.events.empty()) << "the press before disabling is gone";
  Click(L"b");
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"click:b"}));
}

// The notifier removes itself while it is being called. The manager must skip it from then on and
// still reach recorder_ for both clicks.
TEST_F(InputTest, NotifierRemovedDuringNotifyIsNotCalledAgain) {
  struct SelfRemoving : ui::INotifyUI {
    ui::PaintManager* manager = nullptr;
    int calls = 0;
    void Notify(ui::Notify&) override {
      ++calls;
      manager->RemoveNotifier(this);
    }
  } self_removing;
  self_removing.manager = &manager_;
  manager_.AddNotifier(&self_removing);
  Click(L"a");
  Click(L"a");
  EXPECT_EQ(self_removing.calls, 1);
  EXPECT_EQ(recorder_.events.size(), 2u);
}

}  // namespace
