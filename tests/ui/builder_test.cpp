/*
 * Builds skinned control trees from XML documents and checks what the builder produces. The
 * documents come either from the shared test skin package or from a zip assembled in memory.
 * ui::Build and ui::BuildFromString return the root control, or null with a reason in the error
 * string. When given a PaintManager they also fill its window attributes, fonts and default
 * attributes, and AttachRoot then hands the tree to the manager for lookups. The tests cover
 * repeated includes, the nesting limit, the budget of 256 documents or 16777216 bytes, rejected
 * documents and attribute values that are refused.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "fixtures/zip_bytes.h"
#include "tests/ui/test_support.h"
#include "ui/attribute_values.h"
#include "ui/builder.h"
#include "ui/check_box.h"
#include "ui/combo.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/tab_layout.h"
#include "platform/utf8.h"

namespace {

using ui::As;
using ui::Control;

class BuilderTest : public ::testing::Test {
 protected:
  // The test skin is loaded once for the suite and released after it, while each test gets a fresh
  // PaintManager from the fixture.
  static void SetUpTestSuite() { skin_ = ui_test::TestSkin(); }
  static void TearDownTestSuite() { skin_.reset(); }

  std::unique_ptr<Control> BuildMain() {
    std::string error;
    auto root = ui::Build(*skin_, "skin/main.xml", &manager_, &error);
    // EXPECT rather than ASSERT because the helper returns a value; callers assert on the result
    // themselves.
    EXPECT_NE(root, nullptr) << error;
    return root;
  }

  std::unique_ptr<Control> FromString(const std::string& xml, std::string* error = nullptr) {
    return ui::BuildFromString(*skin_, xml, &manager_, error);
  }

  static std::shared_ptr<ui::Package> skin_;
  ui::PaintManager manager_;
};

std::shared_ptr<ui::Package> BuilderTest::skin_;

TEST_F(BuilderTest, WindowRootFillsTheManager) {
  ASSERT_NE(BuildMain(), nullptr);
  const ui::WindowAttributes& a = manager_.GetWindowAttributes();
  EXPECT_EQ(a.size, (ui::Size{400, 300}));
  EXPECT_EQ(a.caption, (ui::Rect{0, 0, 0, 40}));
  EXPECT_EQ(a.round_corner, (ui::Size{6, 6}));
  // Colors are stored as AARRGGBB, so 0xFF0000FF is opaque blue; six-digit skin colors get an
  // alpha of FF, as AttributeValuesTest shows.
  EXPECT_EQ(a.link_color, 0xFF0000FFu);
  EXPECT_EQ(a.link_hover_color, 0xFFFF00FFu);
  EXPECT_EQ(a.bk_color, 0xFFF0F0F0u);
  EXPECT_FALSE(a.transparent);
  ASSERT_EQ(manager_.GetFonts().size(), 2u);
  EXPECT_EQ(manager_.GetFont(0).size, 12);
  EXPECT_TRUE(manager_.GetFont(1).bold);
  // Id -1 asks for the font marked default, here font 1, which is bold.
  EXPECT_TRUE(manager_.GetFont(-1).bold) << "font 1 is marked default";
  EXPECT_TRUE(manager_.GetFont(42).bold) << "unknown ids fall back to the default";
  EXPECT_EQ(manager_.GetDefaultAttribute(L"VScrollBar"), L"width=\"8\"");
}

TEST_F(BuilderTest, SeeThroughWindowsSayBktrans) {
  // A window root must still contain a control, so an empty Control is given.
  ASSERT_NE(FromString(R"(<Window size="10,10" bktrans="true"><Control/></Window>)"), nullptr);
  EXPECT_TRUE(manager_.GetWindowAttributes().transparent);
}

TEST_F(BuilderTest, FindsControlsAcrossIncludes) {
  auto root = BuildMain();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName(), L"root");
  struct Case {
    const wchar_t* name;
    const char* cls;
  };
  // An unknown element ("Fancy") still yields a control that keeps its name and text, so lookups
  // through the tree still work.
  for (const Case& c : {Case{L"close_btn", "Button"}, Case{L"welcome_text", "Text"},
                        Case{L"lang", "Combo"}, Case{L"progress", "Progress"},
                        Case{L"log", "RichEdit"}, Case{L"agree", "CheckBox"},
                        Case{L"unknown_widget", "Fancy"}}) {
    Control* control = root->FindControl(c.name);
    ASSERT_NE(control, nullptr) << platform::ToUtf8(c.name);
    EXPECT_EQ(control->GetClass(), c.cls);
  }
  EXPECT_EQ(root->FindControl(L"unknown_widget")->GetText(), L"odd");
  EXPECT_EQ(root->FindControl(L"nothing"), nullptr);
  EXPECT_EQ(root->FindControl(L""), nullptr);

  // The raw pointer is taken before the tree moves into the manager; moving the unique_ptr leaves
  // the controls where they are, so the pointer stays usable.
  Control* page = root->FindControl(L"page_welcome");
  manager_.AttachRoot(std::move(root));
  EXPECT_EQ(manager_.FindControl(L"lang")->GetParent(), page);
  EXPECT_EQ(manager_.FindSubControlByName(page, L"path")->GetClass(), "Edit");
  // The search covers only the given page, so a control on the other page is not found.
  EXPECT_EQ(manager_.FindSubControlByName(page, L"progress"), nullptr) << "other page";
  EXPECT_EQ(manager_.FindControl(L"lang")->GetManager(), &manager_);
}

TEST_F(BuilderTest, TabLayoutShowsOnlyTheSelectedPage) {
  manager_.AttachRoot(BuildMain());
  auto* pages = As<ui::TabLayout>(manager_.FindControl(L"pages"));
  ASSERT_NE(pages, nullptr);
  Control* welcome = manager_.FindControl(L"page_welcome");
  Control* progress = manager_.FindControl(L"page_progress");
  EXPECT_EQ(pages->GetCurSel(), 0);
  EXPECT_TRUE(welcome->IsVisible());
  EXPECT_FALSE(progress->IsVisible());

  EXPECT_TRUE(pages->SelectItem(1));
  EXPECT_EQ(pages->GetCurSel(), 1);
  EXPECT_FALSE(welcome->IsVisible());
  EXPECT_TRUE(progress->IsVisible());
  // The shown page takes the whole area of the tab layout.
  EXPECT_EQ(progress->GetPos(), pages->GetPos());

  // With two pages, indexes 2 and -1 are out of range: SelectItem refuses them and page 1 stays
  // selected.
  EXPECT_FALSE(pages->SelectItem(2));
  EXPECT_FALSE(pages->SelectItem(-1));
  EXPECT_EQ(pages->GetCurSel(), 1);
}

TEST_F(BuilderTest, InitialStatesComeFromAttributes) {
  manager_.AttachRoot(BuildMain());
  auto* lang = As<ui::Combo>(manager_.FindControl(L"lang"));
  ASSERT_NE(lang, nullptr);
  // Three items with the selection on item 1; item 2 exists but is hidden, and index 3 is past the
  // end.
  EXPECT_EQ(lang->GetCount(), 3);
  EXPECT_EQ(lang->GetCurSel(), 1);
  EXPECT_EQ(lang->GetText(), L"Deutsch");
  EXPECT_FALSE(lang->GetItemAt(2)->IsVisible());
  EXPECT_EQ(lang->GetItemAt(3), nullptr);
  EXPECT_TRUE(As<ui::Option>(manager_.FindControl(L"opt_quick"))->IsSelected());
  EXPECT_FALSE(As<ui::Option>(manager_.FindControl(L"opt_custom"))->IsSelected());
  auto* progress = As<ui::Progress>(manager_.FindControl(L"progress"));
  EXPECT_EQ(progress->GetMaxValue(), 200);
  EXPECT_EQ(progress->GetValue(), 50);
  EXPECT_FALSE(As<ui::CheckBox>(manager_.FindControl(L"agree"))->GetCheck());
}

TEST_F(BuilderTest, IncludesRepeatSkipAndStopAtTheNestingLimit) {
  // A count of 3 adds three rows, a missing source adds nothing, a non-numeric count counts as one
  // and a count of 0 adds none. So 3 + 0 + 1 + 0 + the label gives 5, and index 3 is the row from
  // the bad count.
  auto root = FromString(
      R"(<VerticalLayout>
           <Include source="skin/row.xml" count="3"/>
           <Include source="skin/missing.xml"/>
           <Include source="skin/row.xml" count="abc"/>
           <Include source="skin/row.xml" count="0"/>
           <Label name="after"/>
         </VerticalLayout>)");
  ASSERT_NE(root, nullptr);
  auto* layout = As<ui::Container>(root.get());
  ASSERT_EQ(layout->GetCount(), 5);  // 3 + 1 (bad count means one) + the label
  EXPECT_EQ(layout->GetItemAt(3)->GetName(), L"row");
  EXPECT_EQ(layout->GetItemAt(4)->GetName(), L"after");

  std::string error;
  // The build succeeds without a manager, cut off at the nesting limit instead of failing.
  auto cycle = ui::Build(*skin_, "skin/cycle_a.xml", nullptr, &error);
  ASSERT_NE(cycle, nullptr) << error;
  int depth = 0;
  // Each level's first child is the root of the next included document, so counting first children
  // gives the depth reached: the root plus 16 includes is 17.
  for (Control* c = cycle.get(); c; c = As<ui::Container>(c)->GetItemAt(0)) ++depth;
  EXPECT_EQ(depth, 17) << "the root document and 16 nested includes";
}

// Entries of a skin package, "main.xml" the document built.
std::unique_ptr<Control> BuildPackage(const ui_test::Entries& entries, std::string* error) {
  // Entries are zipped in memory and opened as a package; if the package fails to open, its reason
  // is left in error.
  const auto package = ui::Package::FromMemory(test::MakeZip(entries), error);
  if (!package) return nullptr;
  return ui::Build(*package, "main.xml", nullptr, error);
}

// The nesting limit bounds how deep includes go, not how many there are: a
// part that includes itself from several places multiplies its documents at
// every level. However they multiply, the build fails with the reason.
TEST(IncludeBudgetTest, IncludesThatMultiplyFailTheBuild) {
  // Three includes of main.xml itself give each level three copies of the level below.
  const std::string three = R"(<Include source="main.xml"/><Include source="main.xml"/>)"
                            R"(<Include source="main.xml"/>)";
  // Parts each including the next one twice: no cycle, 2^16 documents.
  ui_test::Entries chain{{"part16.xml", "<Label/>"}};
  // Builds part1 to part16 from the bottom up. Part i (main.xml for i = 0) includes part i+1
  // twice, and part16 is a single label. There is no cycle and the depth stays at 16, yet 2^16 =
  // 65536 leaf documents would be read.
  for (int i = 15; i >= 0; --i) {
    const std::string next = "<Include source=\"part" + std::to_string(i + 1) + ".xml\"/>";
    chain[i == 0 ? "main.xml" : "part" + std::to_string(i) + ".xml"] =
        "<VerticalLayout>" + next + next + "</VerticalLayout>";
  }
  struct Case {
    const char* name;
    ui_test::Entries entries;
  };
  // In "257 parts", four counts of 64 plus one more include make 4 × 64 + 1 = 257 included
  // documents, one over 256. In "17 MiB of parts", a part of just over 1 MiB is included 17 times,
  // passing 16777216 bytes (16 MiB).
  const Case cases[] = {
      {"a window including itself three times", {{"main.xml", "<Window>" + three + "</Window>"}}},
      {"a layout including itself three times",
       {{"main.xml", "<VerticalLayout>" + three + "</VerticalLayout>"}}},
      {"a layout repeating itself",
       {{"main.xml",
         R"(<VerticalLayout><Include source="main.xml" count="64"/></VerticalLayout>)"}}},
      {"two parts including each other",
       {{"main.xml", R"(<VerticalLayout><Include source="b.xml" count="3"/></VerticalLayout>)"},
        {"b.xml",
         R"(<HorizontalLayout><Include source="main.xml" count="3"/></HorizontalLayout>)"}}},
      {"parts doubling at every level", chain},
      {"257 parts",
       {{"main.xml", R"(<VerticalLayout><Include source="row.xml" count="64"/>)"
                     R"(<Include source="row.xml" count="64"/>)"
                     R"(<Include source="row.xml" count="64"/>)"
                     R"(<Include source="row.xml" count="64"/><Include source="row.xml"/>)"
                     "</VerticalLayout>"},
        {"row.xml", "<Label/>"}}},
      {"17 MiB of parts",
       {{"main.xml", R"(<VerticalLayout><Include source="big.xml" count="17"/></VerticalLayout>)"},
        {"big.xml", "<Label text=\"" + std::string(1024 * 1024, 'x') + "\"/>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(BuildPackage(c.entries, &error), nullptr);
    // Each case fails with the same budget message, whichever of the two limits it reaches.
    EXPECT_NE(error.find(": includes exceed 256 documents or 16777216 bytes in all"),
              std::string::npos)
        << error;
  }
}

TEST(IncludeBudgetTest, ASkinWithinTheBudgetBuilds) {
  std::string error;
  auto root = BuildPackage({{"main.xml", R"(<VerticalLayout>
                                             <Include source="row.xml" count="64"/>
                                             <Include source="row.xml" count="64"/>
                                             <Include source="row.xml" count="64"/>
                                             <Include source="row.xml" count="64"/>
                                           </VerticalLayout>)"},
                            {"row.xml", "<Label/>"}},
                           &error);
  ASSERT_NE(root, nullptr) << error;
  // 4 × 64 = 256 included rows is exactly the budget, with the main document not counted, so only
  // the 257th include fails.
  EXPECT_EQ(As<ui::Container>(root.get())->GetCount(), 256);
}

// The product's own skin, with every part it includes.
TEST(IncludeBudgetTest, TheShippedSkinBuilds) {
  // Builds from the skin folder named by UI_SHIPPED_SKIN_DIR and checks that controls from its
  // included parts are found.
  const auto package = ui_test::FolderPackage(UI_SHIPPED_SKIN_DIR);
  ui::PaintManager manager;
  std::string error;
  auto root = ui::Build(*package, "InstallMainWnd.xml", &manager, &error);
  ASSERT_NE(root, nullptr) << error;
  for (const wchar_t* name : {L"backgroudlayout", L"image_play", L"license_english",
                              L"install_btn", L"start_app", L"Product_config"}) {
    EXPECT_NE(root->FindControl(name), nullptr) << platform::ToUtf8(name);
  }
}

TEST_F(BuilderTest, BadDocumentsFailWithAnError) {
  struct Case {
    const char* name;
    std::string xml;
    const char* error_part;
  };
  // Malformed or empty text fails as an XML error. A well-formed document that yields no control
  // fails separately, including one whose only include cannot be found.
  const Case cases[] = {
      {"not xml", "this is not xml", "XML error"},
      {"unclosed", "<VerticalLayout><Label></VerticalLayout>", "XML error"},
      {"empty", "", "XML error"},
      {"window without control", R"(<Window size="10,10"><Font id="0"/></Window>)", "no control"},
      {"only a broken include", R"(<Include source="nope.xml"/>)", "no control"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(FromString(c.xml, &error), nullptr) << c.name;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  // A missing source document fails with its path in the message.
  EXPECT_EQ(ui::Build(*skin_, "skin/none.xml", nullptr, &error), nullptr);
  EXPECT_NE(error.find("skin/none.xml"), std::string::npos);
}

TEST_F(BuilderTest, BadAttributeValuesKeepTheDefault) {
  struct Case {
    const char* attribute;
    const char* value;
    std::function<bool(const Control&)> holds;
  };
  // A value is applied only if it parses whole and stays in range; otherwise the attribute keeps
  // its default. Surrounding spaces are trimmed (" 30 "), while trailing junk, negative lengths,
  // 2147483647, a maxwidth of 65537 and a padding side of 1073741823 are refused, and padding
  // needs exactly four numbers.
  const Case cases[] = {
      {"width", "12abc", [](const Control& c) { return c.GetFixedWidth() == 0; }},
      {"width", "-5", [](const Control& c) { return c.GetFixedWidth() == 0; }},
      {"width", " 30 ", [](const Control& c) { return c.GetFixedWidth() == 30; }},
      {"height", "99999999999999", [](const Control& c) { return c.GetFixedHeight() == 0; }},
      // Lengths a layout could not add up without overflowing.
      {"height", "2147483647", [](const Control& c) { return c.GetFixedHeight() == 0; }},
      {"maxwidth", "65537", [](const Control& c) { return c.GetMaxSize().width == 0; }},
      {"padding", "0,1073741823,0,0", [](const Control& c) { return c.GetPadding() == ui::Rect{}; }},
      {"padding", "1,2,3", [](const Control& c) { return c.GetPadding() == ui::Rect{}; }},
      {"padding", "1,2,3,4,5", [](const Control& c) { return c.GetPadding() == ui::Rect{}; }},
      {"padding", "1,2,3,4", [](const Control& c) { return c.GetPadding() == ui::Rect{1, 2, 3, 4}; }},
      {"bkcolor", "#GG0000", [](const Control& c) { return c.GetBkColor() == ui::kColorNone; }},
      {"bkcolor", "#@!ThemeColor#@!", [](const Control& c) { return c.GetBkColor() == ui::kColorNone; }},
      {"visible", "maybe", [](const Control& c) { return c.IsVisible(); }},
      {"enabled", "false", [](const Control& c) { return !c.IsEnabled(); }},
      {"font", "x", [](const Control& c) { return c.GetTextStyle().font == -1; }},
      {"align", "right bottom", [](const Control& c) {
         return c.GetTextStyle().halign == ui::HorizontalAlign::kRight &&
                c.GetTextStyle().valign == ui::VerticalAlign::kBottom;
       }},
      {"nonsense", "1", [](const Control&) { return true; }},
  };
  for (const Case& c : cases) {
    const std::string xml =
        std::string("<Label ") + c.attribute + "=\"" + c.value + "\" text=\"t\"/>";
    auto control = FromString(xml);
    ASSERT_NE(control, nullptr) << xml;
    EXPECT_TRUE(c.holds(*control)) << xml;
    // A refused attribute does not stop the rest: the text attribute is still applied.
    EXPECT_EQ(control->GetText(), L"t") << xml;
  }
  auto progress = FromString(R"(<Progress min="x" max="50" value="90"/>)");
  // The bad min is ignored, and the value of 90 is clamped to the max of 50.
  EXPECT_EQ(As<ui::Progress>(progress.get())->GetValue(), 50) << "clamped to max";
}

TEST(AttributeValuesTest, Colors) {
  struct Case {
    const char* text;
    std::optional<ui::Color> color;
  };
  // After trimming, a color needs a leading '#' and exactly six or eight hex digits. Six digits
  // get an opaque alpha (#FF0000 becomes 0xFFFF0000) and eight are taken as given; seven digits, a
  // sign or a 0x prefix are refused.
  const Case cases[] = {
      {"#FF0000", 0xFFFF0000},   {"#80FF0000", 0x80FF0000}, {"#00000000", 0x00000000},
      {" #ffffff ", 0xFFFFFFFF}, {"FF0000", std::nullopt},  {"#FF00000", std::nullopt},
      {"#", std::nullopt},       {"", std::nullopt},        {"#-1234567", std::nullopt},
      {"#0xFFFFFF", std::nullopt}, {"#@!ThemeColor#@!", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::ParseColor(c.text), c.color) << c.text;
}

}  // namespace
