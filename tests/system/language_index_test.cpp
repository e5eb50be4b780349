/*
 * Tests the mapping from 16-bit language identifiers to the stub's language indices. It also tests
 * the default index: the faked system UI language, and the LC_ALL, LC_MESSAGES and LANG locales
 * together with the lines they log. Last, it checks the table from index to language code and its
 * English fallback for indices out of range.
 */
#include "system/language_index.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixtures/log_capture.h"
#include "fixtures/scoped_env.h"
#include "platform/fake_system_facts.h"

namespace {

TEST(LanguageIndex, IdentifiersMapToTheirIndex) {
  struct Case {
    std::uint16_t id;
    int index;
  };
  // Unlisted identifiers, 0x0000 and 0xFFFF all give 0, the same index as the first listed
  // language, so a result of 0 does not show whether the identifier was found.
  const Case cases[] = {
      {0x0409, 0},  {0x0809, 0},  {0x2C09, 0},  {0x3009, 0},  // English Zimbabwe is not listed
      {0x0411, 1},  {0x0804, 2},  {0x1004, 0},                // Chinese Singapore is not listed
      {0x040A, 3},  {0x0C0A, 3},  {0x500A, 3},  {0x0407, 4},  {0x1407, 4},
      {0x040C, 5},  {0x140C, 5},  {0x180C, 0},  {0x0419, 6},  {0x0416, 7},
      {0x0816, 7},  {0x0401, 8},  {0x0801, 0},  {0x0410, 9},  {0x0810, 9},
      {0x0404, 10}, {0x0C04, 10}, {0x1404, 0},  {0x0412, 11}, {0x0812, 11},
      {0x0413, 12}, {0x0813, 12}, {0x0421, 13}, {0x041F, 14}, {0x0439, 15},
      {0x041E, 16}, {0x043E, 17}, {0x083E, 17}, {0x041D, 18}, {0x081D, 18},
      {0x0405, 19}, {0x0000, 0},  {0x0C0B, 0},  {0xFFFF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageIndexOfLanguageId(c.id), c.index) << std::hex << c.id;
  }
}

// 0x1004 gives 0 from LanguageIndexOfLanguageId but 2 here, so the default path falls back by
// primary language where the plain lookup does not.
TEST(LanguageIndex, DefaultIndexFollowsTheUiLanguage) {
  platform::FakeSystemFacts facts;
  platform::FakeSystemFacts::Installed installed(facts);
  facts.uiLanguageId = 0x0411;
  EXPECT_EQ(GetDefaultLanguageIndex(), 1);
  facts.uiLanguageId = 0x1004;
  EXPECT_EQ(GetDefaultLanguageIndex(), 2);
}

// The desktop's locale, as the environment names it, to the language the
// window starts in: listed identifiers keep the table's language, others get
// their primary language's, and only then English; a choice the table does
// not make is logged.
TEST(LanguageIndex, DesktopLocalesChooseTheirLanguage) {
  struct Case {
    const char* variable;
    const char* locale;
    int index;
    // A fragment is matched anywhere in the captured log; a trailing "\n" pins the line's end,
    // telling "chose en" apart from "chose en by its primary".
    const char* logged;  // nullptr: the table lists the identifier, nothing logged
  };
  const Case cases[] = {
      {"LANG", "ar_EG.UTF-8", 8, "0x0C01 is not in the language table, chose ar by its primary"},
      {"LC_ALL", "ar_MA", 8, "0x1801 is not in the language table, chose ar by its primary"},
      {"LANG", "ar_SA.UTF-8", 8, nullptr},
      {"LANG", "ar", 8, nullptr},
      {"LC_MESSAGES", "zh_SG", 2, "0x1004 is not in the language table, chose zh-cn by its"},
      {"LANG", "zh_SG.GBK", 2, "chose zh-cn"},
      {"LANG", "zh_MO.UTF-8", 10, "0x1404 is not in the language table, chose zh-tw by its"},
      {"LANG", "zh_CN.UTF-8", 2, nullptr},
      {"LANG", "zh_TW", 10, nullptr},
      {"LANG", "zh_HK.UTF-8", 10, nullptr},
      {"LANG", "pt_BR.UTF-8", 7, nullptr},
      {"LC_ALL", "pt_PT@euro", 7, nullptr},
      {"LANG", "de_LU.UTF-8", 4, nullptr},
      {"LANG", "en_PH", 0, "0x3409 is not in the language table, chose en by its primary"},
      {"LANG", "de_AT@euro", 4, nullptr},
      {"LANG", "fr_MC", 5, "chose fr by its primary language"},
      {"LANG", "en_ZW.UTF-8", 0, "0x3009 is not in the language table, chose en by its primary"},
      {"LANG", "sr_RS@latin", 0, "0x081A is not in the language table, chose en\n"},
      {"LANG", "sr@latin", 0, "0x081A is not in the language table, chose en\n"},
      {"LANG", "fa_IR.UTF-8", 0, "0x0429 is not in the language table, chose en\n"},
      {"LC_MESSAGES", "ja_JP.eucJP", 1, nullptr},
      {"LANG", "C", 0, nullptr},
      {"LC_ALL", "POSIX", 0, nullptr},
      {"LANG", "C.UTF-8", 0, nullptr},
      {"LANG", "", 0, nullptr},
  };
  for (const Case& c : cases) {
    // All three variables are set for every case: the named one to the locale, the other two to
    // nullopt. This way a leftover value from an earlier case or from the host cannot decide the
    // language, and each holder lasts one iteration.
    std::optional<test::ScopedEnv> env[3];
    // The init-statement keeps i counting across the three names, matching the three slots of env.
    for (int i = 0; const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      env[i++].emplace(name, name == std::string(c.variable) ? std::optional<std::string>(c.locale)
                                                             : std::nullopt);
    }
    // The capture starts after the environment is set and before the call, so it records only this
    // case's lines.
    test::LogCapture log;
    EXPECT_EQ(GetDefaultLanguageIndex(), c.index) << c.variable << "=" << c.locale;
    if (c.logged) {
      EXPECT_NE(log.text().find(c.logged), std::string::npos)
          << c.variable << "=" << c.locale << " logged:\n" << log.text();
    } else {
      // With no expected message, the check is that nothing mentioning the language table was
      // logged.
      EXPECT_EQ(log.text().find("language table"), std::string::npos) << c.locale << log.text();
    }
  }
}

TEST(LanguageCode, CodesAreTheStubsOwn) {
  const char* expected[] = {"en", "ja", "zh-cn", "es", "de", "fr", "ru", "pt", "ar", "it",
                            "zh-tw", "ko", "nl", "id", "tr", "hi", "th", "my", "se", "cz"};
  // Each index in range must give its own code, in the order of the table.
  for (int i = 0; i < kLanguageCount; ++i) EXPECT_EQ(GetLanguageCode(i), expected[i]) << i;
  // Indices below zero or past the table fall back to "en".
  EXPECT_EQ(GetLanguageCode(-1), "en");
  EXPECT_EQ(GetLanguageCode(20), "en");
}

}  // namespace
