// HeaderCallback line by line: the CDN status it collects and the answers
// it refuses before their bodies reach the package.
#include <gtest/gtest.h>

#include <vector>

#include "download/CLibcurlTool.h"
#include "fixtures/log_capture.h"
#include "test_worker.h"

namespace {

// One row of the table: the task's content length and resume point, the status an earlier probe
// saw, and the header lines fed to HeaderCallback in order.
struct HeaderCase {
  const char* name;
  // Zero stands for an unknown length; then the total in a Content-Range line is not compared, as
  // UnknownLengthIgnoresTable shows.
  std::int64_t contentLength;
  // Becomes both the task's DownloadedPos and the worker's transfer position, and a Content-Range
  // start must equal it or the line is refused with error4.
  std::int64_t downloadedPos;
  // When the status collected from the lines equals this, cdnStatus ends empty; "LAX/HIT" against
  // "LAX/HIT" in SameAsProbeIsEmptied gives "".
  const char* probeCdnStatus;
  std::vector<std::string> lines;  // all but the last must be accepted
  // False means the callback must return 0 for the last line; to libcurl a count other than size
  // times nmemb aborts the transfer.
  bool lastAccepted;
  const char* cdnStatus;  // afterwards
  // Compared as a prefix, so only the fixed start of an error message is pinned down.
  const char* logged;     // the last log line starts so; "" when nothing is logged
};
// Lets gtest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class HeaderLineTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderLineTest, Handles) {
  const HeaderCase& c = GetParam();
  test::TestWorker worker{test::SharedFile()};
  // Task 1 covers bytes 0..4194303, the very range that kRange announces, so only the total or the
  // start can make that line disagree.
  worker.Assign(1, 0, 4194303, c.contentLength);
  worker.task.DownloadedPos = c.downloadedPos;
  worker.setTransferPosition(c.downloadedPos);
  worker.task.probeCdnStatus = c.probeCdnStatus;
  test::LogCapture log;
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    // A copy, because the callback takes a non-const char* and the table's strings are const.
    std::string line = c.lines[i];
    const bool last = i + 1 == c.lines.size();
    // A refused line returns 0 and any other line returns its full length; every line but the last
    // must be accepted.
    const std::size_t expected = !last || c.lastAccepted ? line.size() : 0;
    // Called as libcurl calls a header function: element size 1, count the line's length, and the
    // worker as user data.
    EXPECT_EQ(CLibcurlTool::HeaderCallback(line.data(), 1, line.size(), &worker), expected) << line;
  }
  EXPECT_EQ(worker.task.cdnStatus, c.cdnStatus);
  // An empty prefix means the callback must have logged nothing at all.
  if (*c.logged) {
    ASSERT_FALSE(log.lines().empty());
    // rfind with position 0 only matches at the start, so this is a starts-with test.
    EXPECT_EQ(log.lines().back().rfind(c.logged, 0), 0u) << log.lines().back();
  } else {
    EXPECT_TRUE(log.lines().empty());
  }
}

// The data centre is the part after the ray's last dash; combined with the cache status it gives
// "LAX/HIT" whichever line comes first.
const std::string kRay = "CF-RAY: 7d2f3a4b5c6d7e8f-LAX\r\n";
const std::string kCache = "CF-Cache-Status: HIT\r\n";
// Total 52428800 equals the content length in most rows; OtherTotal raises the task's length by
// one so that the two differ and error1 is logged.
const std::string kRange = "Content-Range: bytes 0-4194303/52428800\r\n";

// Traced cases: "CF-RAY: 7d2f" has no dash and so no data centre; start 0 against resume point
// 4096 is error4; a 200 answer is refused with error3 because the whole file would follow; a 416
// is refused even with the length unknown; a 302 with its Location and blank line is accepted and
// the following 206 decides.
INSTANTIATE_TEST_SUITE_P(
    HeaderCallback, HeaderLineTest,
    ::testing::Values(
        HeaderCase{"RayThenCache", 52428800, 0, "", {kRay, kCache}, true, "LAX/HIT", ""},
        HeaderCase{"CacheThenRay", 52428800, 0, "", {kCache, kRay}, true, "LAX/HIT", ""},
        HeaderCase{"SameAsProbeIsEmptied", 52428800, 0, "LAX/HIT", {kRay, kCache}, true, "", ""},
        HeaderCase{"RayAlone", 52428800, 0, "LAX", {kRay}, true, "LAX", ""},
        // HTTP/2 sends names in lower case.
        HeaderCase{"LowerCaseNames",
                   52428800,
                   0,
                   "",
                   {"cf-ray: 1a2b-FRA\r\n", "cf-cache-status: MISS\r\n"},
                   true,
                   "FRA/MISS",
                   ""},
        HeaderCase{"EmptyCacheStatusChangesNothing",
                   52428800,
                   0,
                   "",
                   {"CF-Cache-Status:\r\n"},
                   true,
                   "",
                   ""},
        HeaderCase{"RayWithoutDataCentre", 52428800, 0, "", {"CF-RAY: 7d2f\r\n"}, true, "", ""},
        HeaderCase{"MatchingRange",
                   52428800,
                   0,
                   "",
                   {"HTTP/1.1 206 Partial Content\r\n", kRange},
                   true,
                   "",
                   ""},
        HeaderCase{"OtherTotal",
                   52428801,
                   0,
                   "",
                   {kRange},
                   false,
                   "",
                   " HeaderCallback error1: 52428801 != Content-Range: bytes 0-4194303/52428800"},
        HeaderCase{"RangeWithoutSlash",
                   52428800,
                   0,
                   "",
                   {"Content-Range: bytes 0-4194303\r\n"},
                   false,
                   "",
                   " HeaderCallback error2: Content-Range: bytes 0-4194303"},
        HeaderCase{"RangeStartingElsewhere",
                   52428800,
                   4096,
                   "",
                   {kRange},
                   false,
                   "",
                   " HeaderCallback error4: "},
        HeaderCase{"RangeStartingAtResumePoint",
                   52428800,
                   4096,
                   "",
                   {"Content-Range: bytes 4096-4194303/52428800\r\n"},
                   true,
                   "",
                   ""},
        // With the length unknown the table's lines are not looked at.
        HeaderCase{"UnknownLengthIgnoresTable",
                   0,
                   0,
                   "",
                   {kRay, kCache, "Content-Range: bytes 0-9/77\r\n"},
                   true,
                   "",
                   ""},
        HeaderCase{"UnknownLengthStillChecksStart",
                   0,
                   5,
                   "",
                   {"Content-Range: bytes 0-9/77\r\n"},
                   false,
                   "",
                   " HeaderCallback error4: "},
        HeaderCase{"WholeFileAnswer",
                   52428800,
                   0,
                   "",
                   {"HTTP/1.1 200 OK\r\n"},
                   false,
                   "",
                   " HeaderCallback error3: HTTP/1.1 200 OK"},
        HeaderCase{"ServerError",
                   52428800,
                   0,
                   "",
                   {"HTTP/1.1 503 Service Unavailable\r\n"},
                   false,
                   "",
                   " HeaderCallback error3: "},
        HeaderCase{"NotSatisfiable",
                   0,
                   0,
                   "",
                   {"HTTP/1.1 416 Range Not Satisfiable\r\n"},
                   false,
                   "",
                   " HeaderCallback error3: "},
        HeaderCase{"RedirectsAreFollowed",
                   52428800,
                   0,
                   "",
                   {"HTTP/1.1 302 Found\r\n", "Location: /x\r\n", "\r\n", "HTTP/2 206 \r\n"},
                   true,
                   "",
                   ""},
        HeaderCase{"OtherLines",
                   52428800,
                   0,
                   "",
                   {"Content-Type: application/zip\r\n", "\r\n"},
                   true,
                   "",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Neither a null line nor a null worker stops the transfer: the full count is returned either way.
TEST(HeaderCallbackTest, GoesOnWithoutLineOrTask) {
  test::TestWorker worker{test::SharedFile()};
  worker.Assign(1, 0, 9, 20);
  // Size 12 is reported with no buffer at all, and 12 comes back.
  EXPECT_EQ(CLibcurlTool::HeaderCallback(nullptr, 1, 12, &worker), 12u);
  std::string line = "HTTP/1.1 200 OK\r\n";
  EXPECT_EQ(CLibcurlTool::HeaderCallback(line.data(), 1, line.size(), nullptr), line.size());
}

}  // namespace
