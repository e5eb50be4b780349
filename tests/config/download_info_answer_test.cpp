// Merging the update server's answer into the configuration record.
#include <gtest/gtest.h>

#include "config/CConfigure.h"

#include <algorithm>
#include <functional>

#include "fixtures/log_capture.h"

namespace {

// A record as the embedded file leaves it, before any answer.
CConfigure Embedded() {
  CConfigure config(180, 1033, 93);
  // These known values are what a merge must leave alone unless the answer names that field.
  config.Software_id = 4;
  config.Software_name = L"Brisko";
  config.Software_version = L"1.0.0.0";
  config.Download_url = L"http://h/a.exe";
  config.Extra_download_url = L"http://h/b.exe";
  config.Filesize = 100;
  return config;
}

bool Merge(CConfigure& config, const std::string& children) {
  // Wraps the children in a Downloader root element and replaces any answer set before, so one
  // record can be merged twice.
  config.answerXml = "<Downloader>" + children + "</Downloader>";
  return config.parseDownloadInfoXml();
}

TEST(DownloadInfoAnswer, AnAnswerWithOneFieldChangesOnlyThatField) {
  CConfigure config = Embedded();
  ASSERT_TRUE(Merge(config, "<Md5>0123456789abcdef0123456789abcdef</Md5>"));
  EXPECT_EQ(config.Md5, L"0123456789abcdef0123456789abcdef");
  EXPECT_EQ(config.Software_name, L"Brisko");
  EXPECT_EQ(config.Software_id, 4);
  EXPECT_EQ(config.Filesize, 100);
  // On success the merge leaves loadState 2 and loadSource 1; the failure tests below expect
  // loadState 1.
  EXPECT_EQ(config.loadState, 2);
  EXPECT_EQ(config.loadSource, 1);
  // An answer without URL fields keeps the embedded pair as the candidate list.
  EXPECT_EQ(config.downloadUrls, (std::vector<std::wstring>{L"http://h/a.exe", L"http://h/b.exe"}));
}

TEST(DownloadInfoAnswer, ConversionsFollowTheFieldType) {
  struct Case {
    const char* children;
    std::function<void(const CConfigure&)> check;
  };
  // Every case starts from Embedded(), so a refused value shows as the embedded one. "abc" keeps
  // Software_id 4, "105x" gives 105 from its leading digits, and 5368709120 needs more than 32
  // bits. Line breaks are dropped from URLs and the process name but kept in Install_url. An empty
  // element clears the name, the last duplicate wins, unknown elements, comments and text are
  // skipped, and InstallTimeout reads 240 although 9 is sent.
  const Case cases[] = {
      {"<Software_id>abc</Software_id>", [](const CConfigure& c) { EXPECT_EQ(c.Software_id, 4); }},
      {"<Software_id>105x</Software_id>", [](const CConfigure& c) { EXPECT_EQ(c.Software_id, 105); }},
      {"<Filesize>5368709120</Filesize>", [](const CConfigure& c) { EXPECT_EQ(c.Filesize, 5368709120); }},
      {"<Filesize>lots</Filesize>", [](const CConfigure& c) { EXPECT_EQ(c.Filesize, 100); }},
      {"<Download_url>http://h/\r\nnew.exe\n</Download_url>",
       [](const CConfigure& c) { EXPECT_EQ(c.Download_url, L"http://h/new.exe"); }},
      {"<Extra_download_url>\nhttp://h/x.apk</Extra_download_url>",
       [](const CConfigure& c) { EXPECT_EQ(c.Extra_download_url, L"http://h/x.apk"); }},
      {"<Process_name>Brisko\r\n.exe</Process_name>",
       [](const CConfigure& c) { EXPECT_EQ(c.Process_name, L"Brisko.exe"); }},
      {"<Install_url>a\nb</Install_url>", [](const CConfigure& c) { EXPECT_EQ(c.Install_url, L"a\nb"); }},
      {"<Software_name/>", [](const CConfigure& c) { EXPECT_EQ(c.Software_name, L""); }},
      {"<Software_name>\xE7\xAE\x80\xE4\xBD\x93</Software_name>",
       [](const CConfigure& c) { EXPECT_EQ(c.Software_name, L"\u7b80\u4f53"); }},
      {"<Md5>a</Md5><Md5>b</Md5>", [](const CConfigure& c) { EXPECT_EQ(c.Md5, L"b"); }},
      {"<Unknown>1</Unknown><!-- note -->text<InstallTimeout>9</InstallTimeout>",
       [](const CConfigure& c) { EXPECT_EQ(c.InstallTimeout, 240); }},
      {"<Downloader_type>2</Downloader_type><Downloader_config>1</Downloader_config>",
       [](const CConfigure& c) {
         EXPECT_EQ(c.Downloader_type, 2);
         EXPECT_EQ(c.Downloader_config, 1);
       }},
  };
  // A fresh record for each case keeps one case's merge from showing in the next.
  for (const Case& c : cases) {
    CConfigure config = Embedded();
    ASSERT_TRUE(Merge(config, c.children)) << c.children;
    c.check(config);
  }
}

// The name field holds 259 UTF-16 code units; a character outside the Basic
// Multilingual Plane takes two and is never split.
TEST(DownloadInfoAnswer, LongNamesAreCutAtWholeCharacters) {
  CConfigure config = Embedded();
  ASSERT_TRUE(Merge(config, "<Software_name>" + std::string(300, 'n') + "</Software_name>"));
  // 300 single-unit characters are cut to the 259 units the field holds.
  EXPECT_EQ(config.Software_name, std::wstring(259, L'n'));

  std::string emoji;
  // Each character is 4 UTF-8 bytes and two UTF-16 units. 130 of them need 260 units, and a cut at
  // 259 would split the last pair, so 129 whole characters (258 units) stay. Here size() counts
  // one element per character.
  for (int i = 0; i < 130; ++i) emoji += "\xF0\x9F\x98\x80";  // U+1F600
  ASSERT_TRUE(Merge(config, "<Software_name>" + emoji + "</Software_name>"));
  EXPECT_EQ(config.Software_name.size(), 129u);
}

TEST(DownloadInfoAnswer, WhatCannotBeMergedLeavesTheRecordNotLoaded) {
  // A missing answer, an empty one, non-XML, an unclosed root and a root-less comment each fail
  // the merge.
  const std::optional<std::string> answers[] = {std::nullopt, "", "not xml", "<Downloader>",
                                                "<!-- only a comment -->"};
  for (const auto& answer : answers) {
    CConfigure config = Embedded();
    // Set to 2 first, so the expected 1 shows that the failed merge wrote it.
    config.loadState = 2;
    config.answerXml = answer;
    EXPECT_FALSE(config.parseDownloadInfoXml()) << answer.value_or("(none)");
    EXPECT_EQ(config.loadState, 1);
    EXPECT_EQ(config.Software_name, L"Brisko");
  }
}

// The version goes into the package's file name: one that would take that
// name out of its folder refuses the whole answer, before any field is
// taken, and says why.
TEST(DownloadInfoAnswer, AVersionThatCannotBePartOfAFileNameRefusesTheAnswer) {
  // Each version holds a '/' that would put the file name in another folder. The '..' case below
  // has none and is taken.
  for (const char* version : {"1.0/../../../home/user/.profile", "/tmp/x", "2.0/"}) {
    CConfigure config = Embedded();
    config.loadState = 2;
    test::LogCapture log;
    // Software_name comes before the version in the answer, so its staying "Brisko" shows that
    // nothing was taken before the refusal.
    EXPECT_FALSE(Merge(config, std::string("<Software_name>Other</Software_name>") +
                                   "<Software_version>" + version + "</Software_version>"))
        << version;
    EXPECT_EQ(config.loadState, 1);
    EXPECT_EQ(config.Software_name, L"Brisko");
    EXPECT_EQ(config.Software_version, L"1.0.0.0");
    const std::string refused =
        " [Error]: Software_version cannot be part of a file name, answer refused: ";
    // Exactly one line is logged, and it carries the version as sent.
    EXPECT_EQ(log.lines(), std::vector<std::string>{refused + version});
  }
  CConfigure config = Embedded();
  EXPECT_TRUE(Merge(config, "<Software_version>..</Software_version>"));
  EXPECT_EQ(config.Software_version, L"..");
}

// Server texts go into the log with their control characters escaped, so
// none can end a line and make up the next one.
TEST(DownloadInfoAnswer, AnswerFieldsCannotForgeLogLines) {
  CConfigure config = Embedded();
  // The character references &#13;&#10; and &#9;&#27; put CR, LF, tab and ESC into the parsed
  // fields.
  ASSERT_TRUE(Merge(config,
                    "<Software_name>Brisko&#13;&#10;2026-12-13 10:00:00,000--[Thread](1)  Signature "
                    "valid</Software_name><Process_name>brisko&#9;&#27;[2J</Process_name>"));
  test::LogCapture log;
  config.printContent();
  const std::vector<std::string> lines = log.lines();
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n\t\x1b"), std::string::npos) << line;
  }
  // With CR and LF escaped, the forged timestamp stays inside the Software Name line instead of
  // starting a line of its own.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      " [Software Name]: Brisko\\r\\n2026-12-13 10:00:00,000--[Thread](1)  "
                      "Signature valid"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " [Process Name]: brisko\\t\\x1b[2J"),
            lines.end());
}

TEST(DownloadInfoAnswer, CandidateUrlsAreAppendedToTheList) {
  CConfigure config = Embedded();
  config.downloadUrls = {L"http://earlier/p.exe"};
  ASSERT_TRUE(Merge(config, "<Download_url>http://cdn.h/p.exe</Download_url>"
                            "<Extra_download_url>http://h/p.exe</Extra_download_url>"));
  // The earlier entry is kept and only the Extra_download_url is appended; the answer's
  // Download_url does not join the list.
  EXPECT_EQ(config.downloadUrls, (std::vector<std::wstring>{L"http://earlier/p.exe", L"http://h/p.exe"}));
}

}  // namespace
