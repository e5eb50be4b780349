// The twenty language files of the language table against the English one:
// the same pages and names in the same order, and per text the markup tags,
// printf directives and product placeholders the program and the packer
// rely on. Also each language's slide captions in product.xml and its
// licence text.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Common/language_file.h"
#include "language_texts.h"
#include "layout_document.h"
#include "platform/utf8.h"

namespace skintest {
namespace {

constexpr int kLanguageCount = 20;
constexpr int kAnimationTexts = 5;
constexpr char kEnglishFile[] = "language/language_english.xml";

std::string FileName(int index) { return platform::ToUtf8(FindLanguageInfo(index)->fileName); }

std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  return found;
}

// The markup tags as ui/markup.cpp recognises them: one letter of its
// alphabet, optionally closing, optionally with an argument after a blank.
std::vector<std::string> MarkupTags(const std::string& text) {
  static const std::regex kTag(R"(\{/?[fcaubinp](?: [^{}]*)?\})");
  return Matches(text, kTag);
}

// Every '%' with what follows it: a whole directive, or the '%' alone when
// it starts none (so that a stray one differs from English too).
std::vector<std::string> PrintfDirectives(const std::string& text) {
  static const std::regex kDirective(
      R"(%(?:%|[-+ #0]*[0-9]*(?:\.[0-9]*)?(?:hh|h|ll|l|L|j|z|t)?[diouxXeEfFgGaAcsp])?)");
  return Matches(text, kDirective);
}

// The placeholders, sorted (a translation may move them), plus each "#@!"
// that starts none.
std::vector<std::string> Placeholders(const std::string& text) {
  static const std::regex kPlaceholder(R"(#@![A-Za-z0-9_]+#@!|#@!)");
  std::vector<std::string> found = Matches(text, kPlaceholder);
  std::sort(found.begin(), found.end());
  return found;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items) joined += (joined.empty() ? "" : " ") + ("'" + item + "'");
  return "[" + joined + "]";
}

std::vector<std::string> Names(const LanguagePage& page) {
  std::vector<std::string> names;
  for (const auto& [name, text] : page.texts) names.push_back(name);
  return names;
}

std::vector<std::string> PageNames(const std::vector<LanguagePage>& pages) {
  std::vector<std::string> names;
  for (const LanguagePage& page : pages) names.push_back(page.name);
  return names;
}

// What `names` lacks of `expected` and has beyond it (repeats included),
// or where its order first departs; empty when they are the same.
std::string Difference(const std::vector<std::string>& expected,
                       const std::vector<std::string>& names) {
  std::multiset<std::string> missing(expected.begin(), expected.end());
  std::vector<std::string> extra;
  for (const std::string& name : names) {
    const auto it = missing.find(name);
    if (it == missing.end()) {
      extra.push_back(name);
    } else {
      missing.erase(it);
    }
  }
  std::string difference;
  if (!missing.empty()) difference += "missing " + Joined({missing.begin(), missing.end()}) + " ";
  if (!extra.empty()) difference += "extra " + Joined(extra) + " ";
  if (!difference.empty()) return difference;
  const auto at = std::mismatch(expected.begin(), expected.end(), names.begin()).first;
  if (at == expected.end()) return {};
  return "out of order: " + names[static_cast<std::size_t>(at - expected.begin())] +
         " where English has " + *at;
}

const std::vector<LanguagePage>& EnglishPages() {
  static const std::vector<LanguagePage> pages = [] {
    std::string error;
    return ReadLanguagePages(kEnglishFile, error);
  }();
  return pages;
}

class LanguageFile : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(EnglishPages().empty()) << kEnglishFile << " does not read";
    ASSERT_NE(FindLanguageInfo(GetParam()), nullptr);
    file_ = FileName(GetParam());
  }

  std::string file_;
};

TEST_P(LanguageFile, HasTheEnglishPagesAndNamesInTheirOrder) {
  std::string error;
  const std::vector<LanguagePage> pages = ReadLanguagePages("language/" + file_, error);
  ASSERT_TRUE(error.empty()) << error;
  const std::string pageDifference = Difference(PageNames(EnglishPages()), PageNames(pages));
  EXPECT_TRUE(pageDifference.empty()) << file_ << ": pages " << pageDifference;
  for (const LanguagePage& english : EnglishPages()) {
    const auto page = std::find_if(pages.begin(), pages.end(),
                                   [&](const LanguagePage& p) { return p.name == english.name; });
    if (page == pages.end()) continue;
    const std::string difference = Difference(Names(english), Names(*page));
    EXPECT_TRUE(difference.empty()) << file_ << ", page " << english.name << ": " << difference;
  }
}

TEST_P(LanguageFile, KeepsTheTagsDirectivesAndPlaceholdersOfEveryText) {
  struct Part {
    const char* what;
    std::vector<std::string> (*extract)(const std::string&);
  };
  const Part parts[] = {{"markup tags", MarkupTags},
                        {"printf directives", PrintfDirectives},
                        {"placeholders", Placeholders}};
  std::string error;
  const std::vector<LanguagePage> pages = ReadLanguagePages("language/" + file_, error);
  ASSERT_TRUE(error.empty()) << error;
  std::map<std::pair<std::string, std::string>, std::string> texts;
  for (const LanguagePage& page : pages) {
    for (const auto& [name, text] : page.texts) texts.emplace(std::pair(page.name, name), text);
  }
  for (const LanguagePage& english : EnglishPages()) {
    for (const auto& [name, englishText] : english.texts) {
      const auto found = texts.find({english.name, name});
      if (found == texts.end()) continue;  // reported by the names' test
      for (const Part& part : parts) {
        const std::vector<std::string> expected = part.extract(englishText);
        const std::vector<std::string> actual = part.extract(found->second);
        if (actual == expected) continue;
        ADD_FAILURE() << file_ << ", " << name << ": " << part.what << " " << Joined(actual)
                      << ", English has " << Joined(expected) << "\n  text: " << found->second;
      }
    }
  }
}

// The packer fills a language file's slide captions from its own values;
// a value for all languages would show one language's slogans in every other.
TEST_P(LanguageFile, ProductGivesItsOwnFiveSlideCaptions) {
  tinyxml2::XMLDocument product;
  const std::string text = ReadSkinFile("product.xml");
  ASSERT_EQ(product.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS) << product.ErrorStr();
  std::map<std::string, std::string> values;
  for (const tinyxml2::XMLElement* language : Children(product.RootElement())) {
    if (Attribute(language, "file") != file_) continue;
    for (const tinyxml2::XMLElement* value : Children(language)) {
      const char* content = value->GetText();
      values[Attribute(value, "name")] = content != nullptr ? content : "";
    }
  }
  for (int n = 1; n <= kAnimationTexts; ++n) {
    const std::string name = "AnimationText" + std::to_string(n);
    const auto value = values.find(name);
    const bool written =
        value != values.end() && value->second.find_first_not_of(" \t\r\n") != std::string::npos;
    EXPECT_TRUE(written) << "product.xml gives " << file_ << " no " << name;
  }
}

TEST_P(LanguageFile, LicenceTextIsWrittenWhereTheSkinHasOne) {
  const LayoutDocument licences("License.xml");
  ASSERT_TRUE(licences.Ok()) << licences.Error();
  const std::string control = platform::ToUtf8(FindLanguageInfo(GetParam())->licenseControl);
  const tinyxml2::XMLElement* licence = licences.Find(control);
  if (licence == nullptr) return;
  EXPECT_NE(Attribute(licence, "text").find_first_not_of(" \t\r\n"), std::string::npos)
      << "License.xml: " << control << " is empty";
}

INSTANTIATE_TEST_SUITE_P(Table, LanguageFile, ::testing::Range(0, kLanguageCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return LanguageEventName(info.param);
                         });

}  // namespace
}  // namespace skintest
