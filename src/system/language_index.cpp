/*
 * Maps Windows language identifiers to the language index 0..19, and maps an index to the stub's
 * codes. An identifier is first looked up exactly in kIdsByIndex, whose entries and kCodes are
 * both in index order. For the UI language, an identifier that is not listed falls back to the
 * first entry with the same primary language, with Chinese split by region. If no entry matches,
 * it falls back to index 0 and logs the choice. GetDefaultLanguageIndex takes the UI language from
 * platform::Facts, so a test's fake steers it.
 */
#include "system/language_index.h"

#include <easylogging++.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <initializer_list>
#include <optional>

#include "platform/system_facts.h"

namespace {

struct IndexIds {
  int index;
  std::initializer_list<std::uint16_t> ids;
};

const std::array<IndexIds, kLanguageCount> kIdsByIndex = {{
    {0, {0x0409, 0x0809, 0x0C09, 0x1009, 0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x2809, 0x2C09}},
    {1, {0x0411}},
    {2, {0x0804}},
    {3, {0x040A, 0x080A, 0x0C0A, 0x100A, 0x140A, 0x180A, 0x1C0A, 0x200A, 0x240A, 0x280A,
         0x2C0A, 0x300A, 0x340A, 0x380A, 0x3C0A, 0x400A, 0x440A, 0x480A, 0x4C0A, 0x500A}},
    {4, {0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}},
    {5, {0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C}},
    {6, {0x0419}},
    {7, {0x0416, 0x0816}},
    {8, {0x0401}},
    {9, {0x0410, 0x0810}},
    {10, {0x0404, 0x0C04}},
    {11, {0x0412, 0x0812}},
    {12, {0x0413, 0x0813}},
    {13, {0x0421}},
    {14, {0x041F}},
    {15, {0x0439}},
    {16, {0x041E}},
    {17, {0x043E, 0x083E}},
    {18, {0x041D, 0x081D}},
    {19, {0x0405}},
}};

constexpr std::array<const char*, kLanguageCount> kCodes = {
    "en", "ja", "zh-cn", "es", "de", "fr", "ru", "pt", "ar", "it",
    "zh-tw", "ko", "nl", "id", "tr", "hi", "th", "my", "se", "cz"};

// Keeps the low ten bits; for example, 0x0C0A & 0x3FF = 0x00A, the same as for 0x040A.
constexpr std::uint16_t PrimaryLanguage(std::uint16_t id) { return id & 0x3FF; }

// Chinese is one primary language in two scripts. The table lists the
// mainland, Taiwan and Hong Kong; of the regions it leaves out, Macao writes
// Traditional and the rest (Singapore) Simplified.
constexpr std::uint16_t kChinese = 0x04;
constexpr std::uint16_t kChineseMacao = 0x1404;
constexpr int kSimplifiedChinese = 2;
constexpr int kTraditionalChinese = 10;

// Chinese is decided before the scan because entries 2 and 10 share primary 0x04, and a scan would
// always stop at 2.
std::optional<int> IndexOfPrimaryLanguage(std::uint16_t languageId) {
  const std::uint16_t primary = PrimaryLanguage(languageId);
  if (primary == kChinese) {
    // For example, 0x1404 gives 10, while an unlisted 0x1004 (primary 0x004) gives 2.
    return languageId == kChineseMacao ? kTraditionalChinese : kSimplifiedChinese;
  }
  // The first entry in table order with a matching primary language wins.
  for (const IndexIds& entry : kIdsByIndex) {
    const auto samePrimary = [primary](std::uint16_t id) { return PrimaryLanguage(id) == primary; };
    if (std::ranges::any_of(entry.ids, samePrimary)) {
      return entry.index;
    }
  }
  return std::nullopt;
}

// Exact match only; no fallback by primary language.
std::optional<int> ListedIndex(std::uint16_t languageId) {
  for (const IndexIds& entry : kIdsByIndex) {
    if (std::ranges::find(entry.ids, languageId) != entry.ids.end()) return entry.index;
  }
  return std::nullopt;
}

}  // namespace

int LanguageIndexOfLanguageId(std::uint16_t languageId) {
  // An unlisted identifier gives 0 without a log line, unlike LanguageIndexOfUiLanguage.
  return ListedIndex(languageId).value_or(0);
}

int LanguageIndexOfUiLanguage(std::uint16_t languageId) {
  if (const std::optional<int> listed = ListedIndex(languageId)) return *listed;
  const std::optional<int> index = IndexOfPrimaryLanguage(languageId);
  char id[8];
  // Four uppercase hex digits; "0x" plus 4 digits plus NUL fits the 8 bytes for any 16-bit value.
  std::snprintf(id, sizeof id, "0x%04X", static_cast<unsigned>(languageId));
  LOG(INFO) << " UI language " << id << " is not in the language table, chose "
            << (index ? GetLanguageCode(*index) + " by its primary language" : "en");
  return index.value_or(0);
}

int GetDefaultLanguageIndex() {
  return LanguageIndexOfUiLanguage(platform::Facts().UiLanguageId());
}

std::string GetLanguageCode(int languageIndex) {
  // An index out of range gives the same code as index 0.
  if (languageIndex < 0 || languageIndex >= kLanguageCount) return "en";
  return kCodes[static_cast<std::size_t>(languageIndex)];
}

std::string GetInstallerLanguageCode(int languageIndex, int downloaderId) {
  // For these downloader ids, index 1 gets "jp"; 121 is not among them.
  constexpr int kJpIds[] = {117, 118, 119, 120, 122, 123, 124, 125};
  if (languageIndex == 1 && std::find(std::begin(kJpIds), std::end(kJpIds), downloaderId) !=
                                std::end(kJpIds)) {
    return "jp";
  }
  // Indexes 2 and 10 get these codes whatever the downloaderId; every other index falls through to
  // GetLanguageCode.
  if (languageIndex == 2) return "zhcn";
  if (languageIndex == 10) return "zhtw";
  return GetLanguageCode(languageIndex);
}
