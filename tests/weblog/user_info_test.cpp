// GetUserInfo: the service's base URL, the machine record, the user id and
// the geolocation it needs for a new machine.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "fixtures/log_capture.h"
#include "web_log_fixture.h"

namespace {

// The base URL file lives under the "/site" prefix the fixture gives base_url_file_site;
// geolocation answers come from the "/geo" prefix.
constexpr char kBaseFile[] = "/site/downloads/service/softwarelog.txt";
constexpr char kGeolocation[] = "/geo/csv";

class UserInfoTest : public weblog_test::WebLogTest {
 protected:
  // Runs GetUserInfo on `log` and checks the outputs point at its fields.
  static void GetUserInfo(WebLog& log) {
    // The outputs must be the very c_str() pointers of the log's strings, as EXPECT_EQ on const
    // char* compares addresses, so they stay valid only while the log lives and those fields stay
    // unchanged.
    const char* guid = nullptr;
    const char* userId = nullptr;
    ASSERT_EQ(log.GetUserInfo(&guid, &userId), 0);
    ASSERT_TRUE(guid && userId);
    EXPECT_EQ(guid, log.guid().c_str());
    EXPECT_EQ(userId, log.userId().c_str());
  }
};

TEST_F(UserInfoTest, TheBaseUrlFileChoosesTheService) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string expectedService;  // path prefix on the server
    std::size_t expectedAsks;     // for the file
  };
  // An answer holding an address (its trailing CR LF dropped) becomes the base URL; text without
  // http and an empty body fall back to the log_service prefix "/log". A 404 is asked for three
  // times before falling back, while a 200 answer is used at once.
  const Case cases[] = {
      {"an address", 200, server_.url("/custom") + "\r\n", "/custom", 1},
      {"text without http", 200, "down for maintenance", "/log", 1},
      {"empty", 200, "", "/log", 1},
      {"missing", 404, "", "/log", 3},
  };
  Answer("GET", "/custom/QueryUser", 200, "4711");
  Answer("GET", "/log/QueryUser", 200, "4711");
  // A known guid with an empty user id, so each case asks QueryUser under the chosen service.
  WriteRecord(weblog_test::kGuid, "");
  for (const Case& c : cases) {
    server_.ClearRequests();
    Answer("GET", kBaseFile, c.status, c.body);
    const auto log = MakeWebLog();
    GetUserInfo(*log);
    EXPECT_EQ(log->baseUrl(), server_.url(c.expectedService)) << c.what;
    EXPECT_EQ(RequestsTo(kBaseFile).size(), c.expectedAsks) << c.what;
    EXPECT_EQ(RequestsTo(c.expectedService + "/QueryUser").size(), 1u) << c.what;
    EXPECT_EQ(log->userId(), "4711") << c.what;
  }
}

TEST_F(UserInfoTest, AFailingBaseUrlFileKeepsTheLastChoice) {
  Answer("GET", kBaseFile, 200, server_.url("/custom"));
  WriteRecord(weblog_test::kGuid, "");
  const auto log = MakeWebLog();
  GetUserInfo(*log);
  // The file now fails with 503; the second call keeps /custom instead of falling back to "/log".
  Answer("GET", kBaseFile, 503);
  GetUserInfo(*log);
  EXPECT_EQ(log->baseUrl(), server_.url("/custom"));
}

TEST_F(UserInfoTest, AKnownMachineGetsItsUserId) {
  // The record says 77 but the service says 4711: the service's id is used while the record keeps
  // 77, and a known machine asks no geolocation.
  WriteRecord(weblog_test::kGuid, "77");
  Answer("GET", "/log/QueryUser", 200, "4711");
  const auto log = MakeWebLog();
  GetUserInfo(*log);
  EXPECT_EQ(log->guid(), weblog_test::kGuid);
  EXPECT_EQ(log->userId(), "4711");
  const auto asked = RequestsTo("/log/QueryUser");
  ASSERT_EQ(asked.size(), 1u);
  // The query holds nothing but guid= and the record's guid.
  EXPECT_EQ(asked[0].query, std::string("guid=") + weblog_test::kGuid);
  // The WinINet request headers of the Windows program.
  EXPECT_EQ(asked[0].headers.at("accept-language"), "zh-cn");
  EXPECT_EQ(asked[0].headers.at("user-agent"),
            "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)");
  EXPECT_EQ(RecordValue(L"user_id"), "77");
  EXPECT_TRUE(RequestsTo(kGeolocation).empty());
}

// The user id is the service's text: it goes into the log escaped, so it
// cannot end the line and make up the next one.
TEST_F(UserInfoTest, TheUserIdCannotForgeLogLines) {
  WriteRecord(weblog_test::kGuid, "77");
  // The answer holds CR LF followed by text shaped like a whole log line.
  Answer("GET", "/log/QueryUser", 200, "4711\r\n2026-12-13 10:00:00,000--[Thread](1)  forged");
  const auto log = MakeWebLog();
  test::LogCapture capture;
  GetUserInfo(*log);
  // Exactly one captured line, with CR and LF written as the two-character escapes \r and \n
  // inside the quoted user id.
  EXPECT_EQ(capture.lines(),
            std::vector<std::string>{std::string(" web log: guid \"") + weblog_test::kGuid +
                                     "\", user id \"4711\\r\\n2026-12-13 10:00:00,000--[Thread](1)  "
                                     "forged\""});
}

// An empty answer gives user id 1001, stored in the record with the guid kept, and it leads to a
// geolocation request whose country becomes the location.
TEST_F(UserInfoTest, AnEmptyAnswerKeepsTheGuidAndStoresUser1001) {
  WriteRecord(weblog_test::kGuid, "77");
  Answer("GET", "/log/QueryUser", 200, "");
  Answer("GET", kGeolocation, 200, weblog_test::kGeoAnswer);
  const auto log = MakeWebLog();
  GetUserInfo(*log);
  EXPECT_EQ(log->guid(), weblog_test::kGuid);
  EXPECT_EQ(log->userId(), "1001");
  EXPECT_EQ(RecordValue(L"guid"), weblog_test::kGuid);
  EXPECT_EQ(RecordValue(L"user_id"), "1001");
  EXPECT_EQ(log->location(), "Germany");
}

TEST_F(UserInfoTest, ANewMachineGetsAGuidThatTheNextRunAsksFor) {
  const auto first = MakeWebLog();
  GetUserInfo(*first);
  // The new guid is an upper-case version 4 UUID: the third group starts with 4 and the fourth
  // with 8, 9, A or B.
  EXPECT_TRUE(std::regex_match(first->guid(), std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-"
                                                         "[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << first->guid();
  EXPECT_EQ(first->userId(), "1001");
  // Without a record there is no guid to send; the new guid and 1001 are written to the record
  // instead.
  EXPECT_TRUE(RequestsTo("/log/QueryUser").empty()) << "no record, nothing to ask for";
  EXPECT_EQ(RecordValue(L"guid"), first->guid());
  EXPECT_EQ(RecordValue(L"user_id"), "1001");

  // A second WebLog reads the record the first wrote and asks QueryUser with that guid.
  Answer("GET", "/log/QueryUser", 200, "9000");
  const auto second = MakeWebLog();
  GetUserInfo(*second);
  EXPECT_EQ(second->guid(), first->guid());
  EXPECT_EQ(second->userId(), "9000");
  ASSERT_EQ(RequestsTo("/log/QueryUser").size(), 1u);
  EXPECT_EQ(RequestsTo("/log/QueryUser")[0].query, "guid=" + first->guid());
}

TEST_F(UserInfoTest, AGarbageRecordIsReplaced) {
  // Characters that would change the query, 100000 characters, bytes that are not valid UTF-8, and
  // a valid guid with a trailing space: each is replaced by a new guid without asking the service,
  // and the user id 1001 is stored.
  for (const std::string& garbage : {std::string("not-a-guid&x=1"), std::string(100000, 'A'),
                                     std::string("\xff\xfe\x01"), std::string(weblog_test::kGuid) + " "}) {
    server_.ClearRequests();
    WriteRecord(garbage, "garbage user");
    const auto log = MakeWebLog();
    GetUserInfo(*log);
    EXPECT_TRUE(RequestsTo("/log/QueryUser").empty());
    EXPECT_NE(log->guid(), garbage);
    EXPECT_EQ(RecordValue(L"guid"), log->guid());
    EXPECT_EQ(RecordValue(L"user_id"), "1001");
  }
}

TEST_F(UserInfoTest, AnUnreachableServiceLeavesTheIdentityAsItWas) {
  // A 500 answer, a hang until the client times out, and a connection closed partway through the
  // body; each is asked for three times.
  const std::pair<const char*, std::function<void()>> faults[] = {
      {"500", [&] { Answer("GET", "/log/QueryUser", 500, "oops"); }},
      {"hang", [&] { Hang("GET", "/log/QueryUser"); }},
      {"close", [&] { CloseMidAnswer("GET", "/log/QueryUser"); }},
  };
  for (const auto& [what, install] : faults) {
    server_.ClearRequests();
    install();
    WriteRecord(weblog_test::kGuid, "77");
    const auto log = MakeWebLog();
    GetUserInfo(*log);
    EXPECT_EQ(RequestsTo("/log/QueryUser").size(), 3u) << what;
    // On failure both outputs are empty strings rather than the record's values, and the record's
    // user id stays 77.
    EXPECT_EQ(log->guid(), "") << what;
    EXPECT_EQ(log->userId(), "") << what;
    EXPECT_EQ(RecordValue(L"user_id"), "77") << what;
  }
}

TEST_F(UserInfoTest, GeolocationIsAskedAgainUntilSuccess) {
  struct Case {
    const char* what;
    // Index i is clamped to the last entry, so later requests get the last answer again.
    std::vector<std::pair<int, std::string>> answers;  // the last one repeats
    std::size_t expectedAsks;
    std::string expectedCountry, expectedCity, expectedIp;
  };
  // "fail" and "busy" answers are asked for again, up to five requests in all; an empty body or a
  // 404 ends the asking after one request with no location.
  const Case cases[] = {
      {"success at once", {{200, weblog_test::kGeoAnswer}}, 1, "Germany", "Berlin", "203.0.113.7"},
      {"success third",
       {{200, "fail,busy"}, {200, "busy"}, {200, weblog_test::kGeoAnswer}},
       3,
       "Germany",
       "Berlin",
       "203.0.113.7"},
      {"never success", {{200, "fail,private range,192.168.0.1"}}, 5, "", "", ""},
      {"empty answer", {{200, ""}}, 1, "", "", ""},
      {"no service", {{404, ""}}, 1, "", "", ""},
  };
  for (const Case& c : cases) {
    server_.ClearRequests();
    // Shared and atomic because the handler is stored in the server and runs on its threads while
    // the counter must persist across calls.
    auto served = std::make_shared<std::atomic<std::size_t>>(0);
    const auto answers = c.answers;
    server_.Handle("GET", kGeolocation,
                   [served, answers](const httplib::Request&, httplib::Response& response) {
                     // fetch_add returns the count before this call; with three answers, the fifth
                     // request gets min(4, 2) = 2, the last one.
                     const std::size_t i = std::min(served->fetch_add(1), answers.size() - 1);
                     response.status = answers[i].first;
                     response.set_content(answers[i].second, "text/csv");
                   });
    // Removing the registry tree drops the record, so every case starts as a new machine, which is
    // when geolocation is asked.
    std::filesystem::remove_all(dir_.path() / "registry");  // a new machine resolves its location
    const auto log = MakeWebLog();
    GetUserInfo(*log);
    EXPECT_EQ(RequestsTo(kGeolocation).size(), c.expectedAsks) << c.what;
    EXPECT_EQ(log->location(), c.expectedCountry) << c.what;
    EXPECT_EQ(log->city(), c.expectedCity) << c.what;
    EXPECT_EQ(log->outIp(), c.expectedIp) << c.what;
  }
}

}  // namespace
