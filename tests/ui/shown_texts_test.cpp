// The texts a window shows: the controls the painter draws text for, with
// the box it gives each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/zip_bytes.h"
#include "platform/utf8.h"
#include "ui/builder.h"
#include "ui/combo.h"
#include "ui/label.h"
#include "ui/paint_manager.h"
#include "ui/shown_texts.h"
#include "ui/text_layout.h"

namespace {

// One drawn text: the control's name and the box given to its layout; the defaulted == lets gtest
// compare whole vectors.
struct Shown {
  std::string name;
  ui::Rect box;
  bool operator==(const Shown&) const = default;
};

// Lets gtest print a mismatch as name [left,top,right,bottom].
std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  const ui::Rect& r = shown.box;
  return out << shown.name << " [" << r.left << "," << r.top << "," << r.right << "," << r.bottom
             << "]";
}

TEST(ShownTextsTest, VisibleControlsWithTextInsideTheWindowInPaintingOrder) {
  ui::PaintManager manager;
  manager.SetPackage(ui::Package::FromMemory(test::MakeZip({{"unused.txt", ""}}), nullptr));
  std::string error;
  // The rows stack as shown 0..20, empty 20..40, tab 40..60, combo 60..84, nameless 84..104, edit
  // 104..124, and below starting at 124. The invisible controls take no height, as the expected
  // boxes show.
  auto root = ui::BuildFromString(*manager.GetPackage(), R"(<VerticalLayout>
      <Label name="shown" height="20" textpadding="4,2,6,3" text="Shown"/>
      <Label name="hidden" height="20" visible="false" text="Hidden"/>
      <Label name="empty" height="20" text=""/>
      <VerticalLayout height="20" visible="false">
        <Label name="in_hidden" text="In a hidden layout"/>
      </VerticalLayout>
      <TabLayout height="20" selectedid="1">
        <Label name="page0" text="Page 0"/>
        <Button name="page1" text="Page 1"/>
      </TabLayout>
      <Combo name="combo" height="24" textpadding="10,0,30,0" selectedid="1">
        <ListLabelElement name="item0" text="First"/>
        <ListLabelElement name="item1" text="Second"/>
      </Combo>
      <Control name="nameless" height="20" text="not drawn by a plain control"/>
      <Edit name="edit" height="20" text="typed"/>
      <Label name="below" height="20" text="Below the window"/>
    </VerticalLayout>)", &manager, &error);
  ASSERT_NE(root, nullptr) << error;
  manager.AttachRoot(std::move(root));
  // A height of 124 ends the window exactly at the bottom of the edit, so "below" lies outside it.
  manager.SetClientSize(200, 124);

  std::vector<Shown> shown;
  ui::ForEachShownText(manager, [&](const ui::Control& control, const ui::TextLayout& layout) {
    shown.push_back({platform::ToUtf8(control.GetName()), layout.GetBox()});
  });
  const auto* combo = ui::As<ui::Combo>(manager.FindControl(L"combo"));
  // The "shown" box is its row inset by its textpadding: 4, 2, 200 − 6 = 194, 20 − 3 = 17. Hidden,
  // empty, unselected-page, plain-control and off-window texts are absent, and the combo's list
  // items are not listed separately.
  const std::vector<Shown> expected{
      {"shown", ui::Rect{4, 2, 194, 17}},
      {"page1", ui::Rect{0, 40, 200, 60}},
      {"combo", combo->GetTextRect()},
      {"edit", ui::Rect{0, 104, 200, 124}},
  };
  EXPECT_EQ(shown, expected);
  // The combo's text box is its row inset by its padding, 10 from the left and 30 from the right,
  // minus the arrow's width.
  EXPECT_EQ(combo->GetTextRect(), (ui::Rect{10, 60, 200 - 30 - ui::Combo::kArrowWidth, 84}));
}

}  // namespace
