// The language table's rules and texts read from the shipped language files.
#include "Common/language_file.h"

#include <gtest/gtest.h>

#include "Common/language_document.h"
#include "box_fixture.h"
#include "ui/control.h"

namespace {

// Rows exist for indices 0 to 19 only; 20 and -1 give null.
TEST(LanguageTable, RowsAndTheirFallbacks) {
  ASSERT_NE(FindLanguageInfo(0), nullptr);
  EXPECT_STREQ(FindLanguageInfo(0)->licenseControl, L"license_english");
  ASSERT_NE(FindLanguageInfo(19), nullptr);
  EXPECT_STREQ(FindLanguageInfo(19)->comboText, L" Čeština");
  EXPECT_EQ(FindLanguageInfo(20), nullptr);
  EXPECT_EQ(FindLanguageInfo(-1), nullptr);

  // Indices without a row, such as 20 and -3, fall back to the English event name.
  EXPECT_EQ(LanguageEventName(10), "ChineseTrad");
  EXPECT_EQ(LanguageEventName(20), "English");
  EXPECT_EQ(LanguageEventName(-3), "English");
  // The one file name that is not the language's name.
  EXPECT_EQ(LanguageFilePath(12), "language/language_nederland.xml");
  // An index without a row gives an empty path.
  EXPECT_EQ(LanguageFilePath(20), "");
}

class LanguageTextTest : public ::testing::Test {
 protected:
  // Each test gets the shipped skin as the resource package, and TearDown clears it so that no
  // later test reads it.
  void SetUp() override { ASSERT_TRUE(boxtest::UseShippedSkinWith()); }
  void TearDown() override { ui::SetResourcePackage(nullptr); }
};

TEST_F(LanguageTextTest, GetLanguageText) {
  EXPECT_EQ(GetLanguageText(L"message_page", L"YesText", 0), L"Yes");
  EXPECT_EQ(GetLanguageText(L"install_page", L"retry_btn", 0), L"Try again");
  EXPECT_EQ(GetLanguageText(L"install_page", L"finish_label", 0),
            L"#@!SoftwareName#@! has been installed successfully on your computer!");
  // An unknown name or page gives an empty string.
  EXPECT_EQ(GetLanguageText(L"message_page", L"NoSuchText", 0), L"");
  EXPECT_EQ(GetLanguageText(L"no_page", L"YesText", 0), L"");
  // A name of the other page is not found below this one.
  EXPECT_EQ(GetLanguageText(L"message_page", L"retry_btn", 0), L"");
  EXPECT_EQ(GetLanguageText(L"message_page", L"YesText", 20), L"");
}

// The package is swapped between two calls and the second call sees the new text, so
// GetLanguageText keeps nothing between calls.
TEST_F(LanguageTextTest, EveryCallReadsThePackageAgain) {
  EXPECT_EQ(GetLanguageText(L"message_page", L"YesText", 0), L"Yes");
  ASSERT_TRUE(boxtest::UseShippedSkinWith({{"language/language_english.xml",
      R"(<VerticalLayout><VerticalLayout name="message_page"><Label name="YesText" text="Ja"/>
         </VerticalLayout></VerticalLayout>)"}}));
  EXPECT_EQ(GetLanguageText(L"message_page", L"YesText", 0), L"Ja");
}

TEST_F(LanguageTextTest, DocumentBuiltOnceServesSeveralNames) {
  // One parsed document answers several lookups; a file that does not parse leaves it unbuilt,
  // with null pages and empty texts.
  const LanguageDocument english(0);
  ASSERT_TRUE(english.IsBuilt());
  ASSERT_NE(english.FindPage(L"install_page"), nullptr);
  EXPECT_EQ(english.Text(L"message_page", L"NoText"), L"No");
  EXPECT_EQ(english.Text(L"message_page", L"OkButtonText"), L"OK");

  ASSERT_TRUE(boxtest::UseShippedSkinWith({{"language/language_english.xml", "<Vertical"}}));
  const LanguageDocument broken(0);
  EXPECT_FALSE(broken.IsBuilt());
  EXPECT_EQ(broken.FindPage(L"message_page"), nullptr);
  EXPECT_EQ(broken.Text(L"message_page", L"NoText"), L"");
}

}  // namespace
