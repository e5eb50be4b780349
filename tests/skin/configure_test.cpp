// The product configuration shipped in the skin: configure/configure.xml.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "layout_document.h"

namespace skintest {
namespace {

// Both package URLs ship with this one value, so PackageUrlsAreDownloadCandidates checks the same
// string twice and any change to it must keep passing those checks.
constexpr const char* kDemoUrl = "http://127.0.0.1:18080/downloads/brisko_setup.exe";

// Every entry the program reads, with the value this skin ships.
const std::map<std::string, std::string> kShippedEntries{
    {"Downloader_id", "180"},      {"Software_id", "0"},
    {"Site_id", "93"},             {"Language_id", "1033"},
    {"Software_name", "Brisko"},   {"Software_version", "1.0.0.0"},
    {"Process_name", "brisko"},     {"Install_url", ""},
    {"Download_url", kDemoUrl},    {"Extra_download_url", kDemoUrl},
    {"Banner_url", ""},            {"Licensefile_url", ""},
    {"Md5", ""},                   {"Filesize", ""},
    {"ProductSize", ""},           {"Cnet_download_url", ""},
    {"Md5_extra", ""},             {"Gif_duration", "3"},
    {"NeedStart_flag", "1"},       {"admin_flag", "1"},
    {"MainPid", "3865"},           {"InstallTimeout", "600"},
    {"Support32System", "0"},      {"ChooseLicense", "0"},
};

// Language suffixes in the order of the main window's language index.
const std::vector<std::string> kLanguageSuffixes{
    "english", "japanese", "chinesesimp", "spanish", "german", "french", "russian",
    "portuguese", "arabic", "italiano", "chinesetrad", "korean", "nederlands", "indonesian",
    "turkish", "hindi", "thai", "malay", "swedish", "czech"};

// One Label as SetUp read it: its name and text attributes, kept in file order so the product_url_
// test can compare that order with the language index.
struct Entry {
  std::string name;
  std::string value;
};

// Parses configure.xml and flattens the Product_config layout into labels_ and entries_; every
// test relies on SetUp's structure checks having passed.
class ConfigureXml : public ::testing::Test {
 protected:
  // A fatal assertion here ends SetUp, and gtest then skips the test body, so no test runs on a
  // half-filled entries_.
  void SetUp() override {
    ASSERT_TRUE(document_.Ok()) << document_.Error();
    // The root must hold exactly one child, the Product_config VerticalLayout; an extra sibling or
    // wrapper fails here instead of leaving labels unread.
    const tinyxml2::XMLElement* root = document_.Root();
    ASSERT_STREQ(root->Name(), "VerticalLayout");
    const std::vector<const tinyxml2::XMLElement*> top = Children(root);
    ASSERT_EQ(top.size(), 1u);
    ASSERT_STREQ(top[0]->Name(), "VerticalLayout");
    ASSERT_EQ(Attribute(top[0], "name"), "Product_config");
    // Only direct children of Product_config become entries; anything nested deeper is never seen
    // by the tests.
    labels_ = Children(top[0]);
    for (const tinyxml2::XMLElement* label : labels_) {
      entries_.push_back({Attribute(label, "name"), Attribute(label, "text")});
    }
  }

  LayoutDocument document_{"configure/configure.xml"};
  std::vector<const tinyxml2::XMLElement*> labels_;
  std::vector<Entry> entries_;
};

// Checks attribute order as well as presence: tinyxml2 keeps attributes in file order, so a label
// written text="..." name="..." fails here.
TEST_F(ConfigureXml, EveryEntryIsALabelWithNameThenText) {
  for (const tinyxml2::XMLElement* label : labels_) {
    EXPECT_STREQ(label->Name(), "Label");
    const tinyxml2::XMLAttribute* first = label->FirstAttribute();
    // A label with no attributes cannot be checked further, so the test stops at the first one.
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Name(), "name");
    const tinyxml2::XMLAttribute* second = first->Next();
    ASSERT_NE(second, nullptr) << first->Value();
    EXPECT_STREQ(second->Name(), "text") << first->Value();
    // Exactly two attributes: any third one is reported with the label's name.
    EXPECT_EQ(second->Next(), nullptr) << first->Value() << " has a third attribute";
  }
}

TEST_F(ConfigureXml, CarriesEveryEntryOnceWithItsShippedValue) {
  std::map<std::string, std::string> found;
  for (const Entry& entry : entries_) {
    // emplace returns false for a name already present, so each repeat is reported and the first
    // value is the one compared below.
    EXPECT_TRUE(found.emplace(entry.name, entry.value).second) << entry.name << " twice";
  }
  // Only shipped names are compared here; other names are left to the product_url_ test.
  for (const auto& [name, value] : kShippedEntries) {
    ASSERT_TRUE(found.count(name)) << name << " missing";
    EXPECT_EQ(found.at(name), value) << name;
  }
}

TEST_F(ConfigureXml, ProductUrlsAreTheFirstTenLanguagesReorderedAndEmpty) {
  std::vector<std::string> suffixes;
  for (const Entry& entry : entries_) {
    // Names from kShippedEntries are skipped, so every other entry must be a product URL.
    if (kShippedEntries.count(entry.name)) continue;
    // rfind from position 0 can only match at the start, so this is a prefix test:
    // "product_url_german" gives 0, "my_product_url_x" gives npos.
    ASSERT_EQ(entry.name.rfind("product_url_", 0), 0u) << "unexpected entry " << entry.name;
    // "product_url_german" leaves "german".
    suffixes.push_back(entry.name.substr(std::string("product_url_").size()));
    EXPECT_EQ(entry.value, "") << entry.name;
  }
  const std::vector<std::string> firstTen(kLanguageSuffixes.begin(),
                                          kLanguageSuffixes.begin() + 10);
  // The file must not list the ten suffixes in language index order.
  EXPECT_NE(suffixes, firstTen) << "expected another order than the language index";
  // Sorting both sides turns the comparison into one of sets with repeats, so a missing, extra or
  // doubled suffix fails while any order passes.
  std::sort(suffixes.begin(), suffixes.end());
  std::vector<std::string> expected = firstTen;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(suffixes, expected);
}

// A URL that contains "cdn." or "dl." is never tried, so the stub would
// have nothing to download.
TEST_F(ConfigureXml, PackageUrlsAreDownloadCandidates) {
  for (const char* name : {"Download_url", "Extra_download_url"}) {
    // find_if takes the first entry with the name; a repeat is already reported by
    // CarriesEveryEntryOnceWithItsShippedValue.
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [name](const Entry& e) { return e.name == name; });
    ASSERT_NE(entry, entries_.end()) << name;
    const std::string url = entry->value;
    EXPECT_EQ(url.find("cdn."), std::string::npos) << name;
    EXPECT_EQ(url.find("dl."), std::string::npos) << name;
    // ends_with is C++20; the check is on the whole value, so a query string after ".exe" would
    // fail it.
    EXPECT_TRUE(url.ends_with(".exe")) << name << ": the package must be a Windows installer";
  }
}

}  // namespace
}  // namespace skintest
