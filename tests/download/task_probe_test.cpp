// The length probe: where the length comes from, redirects, failures and
// the CDN status.
#include <gtest/gtest.h>

#include "download/error_code.h"
#include "fixtures/tcp_listener.h"
#include "platform/fake_system_facts.h"
#include "task_test_support.h"

namespace {

using TaskProbe = test::TaskManagerTest;

// Joins `times` copies of `entry` with "/" and, when `rest` is non-empty, appends "/" and `rest`.
// For example, Repeat("error:0", 3, "Success") gives "error:0/error:0/error:0/Success". With
// `times` 0 and `rest` "x" the result is "/x", so callers always pass at least one entry.
std::string Repeat(const std::string& entry, int times, const std::string& rest = "") {
  std::string joined;
  // The separator goes in only once `joined` holds something, so the result never starts with "/".
  for (int i = 0; i < times; ++i) joined += (joined.empty() ? "" : "/") + entry;
  return rest.empty() ? joined : joined + "/" + rest;
}

// Answers with these headers and a body of one byte.
void ServeHeaders(test::FaultHttpServer& server, const std::string& path,
                  std::vector<std::pair<std::string, std::string>> headers, int status = 200) {
  // The handler captures `headers` and `status` by value because the server calls it long after
  // ServeHeaders has returned.
  server.Handle("GET", path, [headers, status](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    for (const auto& [name, value] : headers) response.set_header(name, value);
    // The one-byte body makes the answer's Content-Length 1, which is the length a probe falls
    // back to when no Content-Range total is read.
    response.set_content("x", "application/octet-stream");
  });
}

// The total after the slash of Content-Range (5000) is taken over the one-byte Content-Length. It
// is kept as the URL's length in the log and logged once.
TEST_F(TaskProbe, ContentRangeTotalWinsOverContentLength) {
  ServeHeaders(server_, "/ranged.exe", {{"Content-Range", "bytes 0-0/5000"}});
  const auto manager = Manager(server_.url("/ranged.exe"));
  // `code` and `cdn` start at values the probe must overwrite, so the checks prove it wrote them.
  CURLcode code = CURLE_COULDNT_CONNECT;
  std::string cdn;
  EXPECT_EQ(manager->getContentLength(code, cdn), 5000);
  EXPECT_EQ(code, CURLE_OK);
  EXPECT_EQ(harness_.log->GetUrlContentLength(server_.url("/ranged.exe")), 5000);
  EXPECT_EQ(LinesStartingWith(" Get Contentlength"),
            std::vector<std::string>{" Get Contentlength = 5000"});

  // The second probe is answered from the cache, leaving the code alone.
  server_.ClearRequests();
  // The cached answer leaves `code` untouched but still empties `cdn`, and it sends no request.
  code = CURLE_COULDNT_CONNECT;
  cdn = "stale";
  EXPECT_EQ(manager->getContentLength(code, cdn), 5000);
  EXPECT_EQ(code, CURLE_COULDNT_CONNECT);
  EXPECT_TRUE(cdn.empty());
  EXPECT_TRUE(server_.requests().empty());
}

// A sign is no digit: a negative total is no length, and is not kept as
// the URL's length for the probes that follow.
TEST_F(TaskProbe, ANegativeTotalIsNoLength) {
  ServeHeaders(server_, "/negative.exe", {{"Content-Range", "bytes 0-0/-5000"}});
  const auto manager = Manager(server_.url("/negative.exe"));
  CURLcode code = CURLE_OK;
  std::string cdn;
  // The probe returns 0, and the log holds 0 for the URL, so a later probe asks the server again
  // rather than reusing a cached length.
  EXPECT_EQ(manager->getContentLength(code, cdn), 0);
  EXPECT_EQ(harness_.log->GetUrlContentLength(server_.url("/negative.exe")), 0);
}

TEST_F(TaskProbe, HeaderNamesMatchInAnyCase) {
  // The lower-case name is still read. /plain.exe has no Content-Range at all, so its 1234 can
  // only come from Content-Length.
  ServeHeaders(server_, "/lower.exe", {{"content-range", "bytes 0-0/7777"}});
  server_.ServeFile("/plain.exe", std::string(1234, 'p'));
  for (const auto& [path, length] :
       std::vector<std::pair<std::string, std::int64_t>>{{"/lower.exe", 7777}, {"/plain.exe", 1234}}) {
    CURLcode code = CURLE_OK;
    std::string cdn;
    EXPECT_EQ(Manager(server_.url(path))->getContentLength(code, cdn), length) << path;
  }
}

// Content-Location must not be read as Location, nor X-Content-Range as Content-Range. The length
// therefore falls back to the one-byte Content-Length, the URL stays, and only one request is
// made.
TEST_F(TaskProbe, NamesMatchOnlyAsWholeHeaderNames) {
  ServeHeaders(server_, "/named.exe",
               {{"Content-Location", "/elsewhere.exe"}, {"X-Content-Range", "bytes 0-0/99"}});
  const auto manager = Manager(server_.url("/named.exe"));
  CURLcode code = CURLE_OK;
  std::string cdn;
  EXPECT_EQ(manager->getContentLength(code, cdn), 1);
  EXPECT_EQ(manager->remoteUrl(), server_.url("/named.exe"));
  EXPECT_EQ(server_.requests().size(), 1u);
}

// One refusal case for the free-space check, labelled by `what` in failure messages.
struct ClaimCase {
  const char* what;
  std::int64_t claimed;  // the length the server names
  std::int64_t free;     // in the package's file system
};

// The server's length decides how much is written: a length that would not
// fit, or that no package has, is refused before the package file exists,
// with the free space reported as the space check reports it.
TEST_F(TaskProbe, ALengthThatDoesNotFitTheFreeSpaceIsRefused) {
  // The equal case (5000 of 5000) is refused too, so a length must be strictly below the free
  // space. The last case is refused although 2^60 bytes are free.
  const ClaimCase cases[] = {
      {"beyond the free space", std::int64_t{10} << 30, std::int64_t{1} << 30},
      {"as large as the free space", 5000, 5000},
      {"beyond any package", std::int64_t{1} << 50, std::int64_t{1} << 60},
  };
  // `freeDiskSpace` is set for each case before its manager is made, so every case's space check
  // reads its own value.
  platform::FakeSystemFacts facts;
  platform::FakeSystemFacts::Installed installed(facts);
  int served = 0;
  std::vector<std::string> labels;
  for (const ClaimCase& c : cases) {
    // Each case gets a fresh path, so a length cached for an earlier URL cannot answer this probe.
    const std::string path = "/claim" + std::to_string(++served) + ".exe";
    ServeHeaders(server_, path, {{"Content-Range", "bytes 0-0/" + std::to_string(c.claimed)}});
    facts.freeDiskSpace = c.free;
    // Clearing the capture lets the log check below see this case's line alone.
    capture_.Clear();
    const auto manager = Manager(server_.url(path));
    EXPECT_EQ(manager->generateDownloadTask(0, ""), kNoFreeSpace) << c.what;
    EXPECT_TRUE(manager->allTasks().empty()) << c.what;
    EXPECT_FALSE(PackageExists()) << c.what;
    EXPECT_EQ(LinesStartingWith(" [Error]: package length "),
              std::vector<std::string>{" [Error]: package length " + std::to_string(c.claimed) +
                                       " does not fit in the free space " +
                                       std::to_string(c.free)})
        << c.what;
    // Each refusal is expected to add one event labelled download_<free>, collected here in case
    // order.
    labels.push_back("download_" + std::to_string(c.free));
  }
  // One byte less than the free space fits.
  ServeHeaders(server_, "/fits.exe", {{"Content-Range", "bytes 0-0/4999"}});
  facts.freeDiskSpace = 5000;
  EXPECT_EQ(Manager(server_.url("/fits.exe"))->generateDownloadTask(0, ""), kDownloadOk);
  // Only the three refused cases add NoEnoughSpace events; the fitting run adds none.
  EXPECT_EQ(Labels("Other", "NoEnoughSpace"), labels);
}

// A 200 answer's Location is followed by the probe itself, where libcurl's
// scheme limit does not look: another scheme fails the probe unasked.
TEST_F(TaskProbe, ALocationWithAnotherSchemeThanHttpIsNeverAskedFor) {
  // The listener owns the port the Location names; Connected() staying false shows nothing reached
  // it.
  test::TcpListener service;
  ASSERT_NE(service.port(), 0);
  const std::string target =
      "gopher://127.0.0.1:" + std::to_string(service.port()) + "/_SET%20key%20x%0D%0A";
  // The Location arrives with a 200 and a Content-Length, so libcurl does not treat it as a
  // redirect and the probe handles it itself.
  ServeHeaders(server_, "/moved.exe", {{"Location", target}, {"Content-Length", "1"}});
  const auto manager = Manager(server_.url("/moved.exe"));
  // The refusal fails every one of the ten probe attempts, so the refusal line is logged ten
  // times. The URL stays as it was and no task is made.
  EXPECT_EQ(manager->generateDownloadTask(0, "Main"), kNoContentLength);
  EXPECT_FALSE(service.Connected());
  EXPECT_EQ(manager->remoteUrl(), server_.url("/moved.exe"));
  EXPECT_TRUE(manager->allTasks().empty());
  EXPECT_EQ(LinesStartingWith(" [Error]: Location with a scheme other than http(s) refused: "),
            std::vector<std::string>(
                10, " [Error]: Location with a scheme other than http(s) refused: " + target));
  // CURLE_UNSUPPORTED_PROTOCOL is 1, so each of the ten attempts is reported as error:1, joined by
  // slashes into one label.
  EXPECT_EQ(Labels("Other", "Download"), std::vector<std::string>{Repeat("error:1", 10)});
}

// An absolute 301 followed by a relative redirect. The final URL replaces the manager's remoteUrl
// and each task's RemotePath, and the 3000-byte length is cached under that final URL.
TEST_F(TaskProbe, RedirectTargetReplacesTheUrlOfTheManagerAndItsTasks) {
  server_.ServeFile("/cdn/file.exe", std::string(3000, 'f'));
  server_.Redirect("/first", server_.url("/second"), 301);  // absolute
  server_.Redirect("/second", "/cdn/file.exe");             // relative
  const auto manager = Manager(server_.url("/first"));
  ASSERT_EQ(manager->generateDownloadTask(0, ""), kDownloadOk);
  EXPECT_EQ(manager->remoteUrl(), server_.url("/cdn/file.exe"));
  ASSERT_EQ(manager->allTasks().size(), 1u);
  EXPECT_EQ(manager->allTasks()[0]->RemotePath, server_.url("/cdn/file.exe"));
  // A single task covers the whole file, ending at the length 3000.
  EXPECT_EQ(manager->allTasks()[0]->EndPos, 3000);
  EXPECT_EQ(harness_.log->GetUrlContentLength(server_.url("/cdn/file.exe")), 3000);
}

// The self-redirect ends in libcurl's own limit. CURLE_TOO_MANY_REDIRECTS is 47, reported for each
// of the ten attempts.
TEST_F(TaskProbe, RedirectLoopEndsWithTooManyRedirects) {
  server_.Redirect("/loop", "/loop");
  const auto manager = Manager(server_.url("/loop"));
  EXPECT_EQ(manager->generateDownloadTask(0, "Main"), kTooManyRedirects);
  EXPECT_TRUE(manager->allTasks().empty());
  EXPECT_EQ(Labels("Other", "Download"), std::vector<std::string>{Repeat("error:47", 10)});
}

// Here the probe follows the 200's Location itself: exactly ten requests reach the server before
// CURLE_TOO_MANY_REDIRECTS. The length is 0 and `cdn` is emptied.
TEST_F(TaskProbe, ServerThatKeepsNamingANewPlaceIsAskedTenTimes) {
  ServeHeaders(server_, "/stay", {{"Location", "/stay"}, {"Content-Length", "1"}});
  const auto manager = Manager(server_.url("/stay"));
  CURLcode code = CURLE_OK;
  std::string cdn = "X";
  EXPECT_EQ(manager->getContentLength(code, cdn), 0);
  EXPECT_EQ(code, CURLE_TOO_MANY_REDIRECTS);
  EXPECT_TRUE(cdn.empty());
  EXPECT_EQ(server_.requests().size(), 10u);
  EXPECT_EQ(LinesStartingWith(" Get Contentlength"),
            std::vector<std::string>{" Get Contentlength = 0, error CURLE_TOO_MANY_REDIRECTS"});
}

// A 404 is no libcurl error, so each of the ten attempts reports error:0. One GetSize line joins
// them after the label "Main", one [Error] line is logged, and the event carries the same joined
// text.
TEST_F(TaskProbe, MissingFileIsProbedTenTimesAndReported) {
  const auto manager = Manager(server_.url("/missing.exe"));
  EXPECT_EQ(manager->generateDownloadTask(0, "Main"), kNoContentLength);
  EXPECT_EQ(server_.requests().size(), 10u);
  EXPECT_TRUE(manager->allTasks().empty());
  EXPECT_EQ(manager->ContentLength, 0);
  const std::string joined = Repeat("error:0", 10);
  EXPECT_EQ(LinesStartingWith(" GetSize: "),
            std::vector<std::string>{" GetSize: Main, " + joined});
  EXPECT_EQ(LinesStartingWith(" [Error]: ").size(), 1u);
  EXPECT_EQ(Labels("Other", "Download"), std::vector<std::string>{joined});
}

// Leaving the block destroys the server, so its port refuses connections. Code 7 is
// CURLE_COULDNT_CONNECT, reported for all ten attempts.
TEST_F(TaskProbe, ClosedPortReportsTheCurlCode) {
  std::string url;
  {
    test::FaultHttpServer gone;
    url = gone.url("/p.exe");
  }
  EXPECT_EQ(Manager(url)->generateDownloadTask(0, "Main"), kNoContentLength);
  EXPECT_EQ(Labels("Other", "Download"), std::vector<std::string>{Repeat("error:7", 10)});
}

// Three failures and then a success end the series at the fourth request. The six unused attempt
// slots are reported as "Null", keeping the label at ten entries.
TEST_F(TaskProbe, SeriesStopsAtTheFirstSuccess) {
  server_.ServeFile("/busy.exe", std::string(10, 'b'), {.failFirstRequests = 3});
  const auto manager = Manager(server_.url("/busy.exe"));
  EXPECT_EQ(manager->generateDownloadTask(0, "Main"), kDownloadOk);
  EXPECT_EQ(server_.requests().size(), 4u);
  EXPECT_EQ(Labels("Other", "Download"),
            std::vector<std::string>{Repeat("error:0", 3, Repeat("Success", 1, Repeat("Null", 6)))});
}

// With an empty label the probe neither logs a GetSize line nor sends an event.
TEST_F(TaskProbe, WithoutLabelNothingIsReported) {
  server_.ServeFile("/p.exe", std::string(10, 'p'));
  EXPECT_EQ(Manager(server_.url("/p.exe"))->generateDownloadTask(0, ""), kDownloadOk);
  EXPECT_TRUE(LinesStartingWith(" GetSize: ").empty());
  EXPECT_TRUE(Labels("Other", "Download").empty());
}

// Per-case expectations for the CDN headers; an empty string means nothing is expected.
struct CdnCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string logLine;            // empty: none
  std::string eventLabel;         // empty: none
  std::string probeCdnStatus;     // what the tasks carry
};

TEST_F(TaskProbe, CdnHeadersAreReported) {
  // The CF- pair is logged as status and data centre and sent as "centre/ status", but the tasks
  // carry nothing. X-Cache goes unchanged to the log, the event and the tasks. The data centre is
  // the text after the dash of CF-RAY; without that dash nothing is reported.
  const std::vector<CdnCase> cases = {
      {"Cloudflare",
       {{"CF-Cache-Status", "HIT"}, {"CF-RAY", "8a1b2c3d4e5f6a7b-LAX"}},
       " Cdn result:  HIT, LAX", "LAX/ HIT", ""},
      {"Cloudflare in lower case",
       {{"cf-ray", "8a1b2c3d4e5f6a7b-FRA"}, {"cf-cache-status", "MISS"}},
       " Cdn result:  MISS, FRA", "FRA/ MISS", ""},
      {"other CDN", {{"X-Cache", "HIT from edge-3"}}, " Cdn result: HIT from edge-3",
       "HIT from edge-3", "HIT from edge-3"},
      // The dash of another header is not the data centre's.
      {"ray without data centre",
       {{"CF-RAY", "8a1b2c3d4e5f6a7b"}, {"CF-Cache-Status", "HIT"}, {"X-Served-By", "a-b"}}, "",
       "", ""},
      {"none", {}, "", "", ""},
  };
  int served = 0;
  for (const CdnCase& c : cases) {
    // A fresh path per case keeps a cached length from answering the probe.
    const std::string path = "/cdn" + std::to_string(++served) + ".exe";
    ServeHeaders(server_, path, c.headers);
    capture_.Clear();
    const auto manager = Manager(server_.url(path));
    ASSERT_EQ(manager->generateDownloadTask(0, ""), kDownloadOk) << c.what;
    // The ASSERT above stops the case before indexing when no task was made.
    EXPECT_EQ(manager->allTasks()[0]->probeCdnStatus, c.probeCdnStatus) << c.what;
    EXPECT_EQ(LinesStartingWith(" Cdn result:"),
              c.logLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logLine})
        << c.what;
  }
  // Only cases with a non-empty eventLabel expect an event, one each, in case order.
  std::vector<std::string> expected;
  for (const CdnCase& c : cases) {
    if (!c.eventLabel.empty()) expected.push_back(c.eventLabel);
  }
  EXPECT_EQ(Labels("Download", "3.CDNStatus"), expected);
}

TEST_F(TaskProbe, FailedProbeForgetsTheCdnStatus) {
  // The X-Cache header rides on a 404.
  ServeHeaders(server_, "/gone.exe", {{"X-Cache", "MISS"}}, 404);
  const auto manager = Manager(server_.url("/gone.exe"));
  CURLcode code = CURLE_OK;
  std::string cdn;
  // The failed probe returns 0 and empties `cdn`, yet the CDN event with "MISS" is still sent.
  EXPECT_EQ(manager->getContentLength(code, cdn), 0);
  EXPECT_TRUE(cdn.empty());
  EXPECT_EQ(Labels("Download", "3.CDNStatus"), std::vector<std::string>{"MISS"});
}

}  // namespace
