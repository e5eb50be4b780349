// httpDownloadContent against a server that misbehaves on purpose.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "download/CLibcurlTool.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/log_capture.h"
#include "fixtures/tcp_listener.h"
#include "fixtures/temp_dir.h"
#include "test_worker.h"

namespace {

// The exact User-Agent the request must carry, compared with the received header.
const std::string kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/62.0.3202.75 Safari/537.36";

// Bytes that differ from their neighbours, so a misplaced chunk shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // i = 1 gives 7, and i = 251 gives (1757 + 1) % 256 = 222, so neighbours differ and a shifted
  // chunk shows.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

class RangedDownloadTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kLength = 5000;

  // The package is filled with '.' first, so bytes never written can be told apart; "r+b" opens it
  // for update without truncating it.
  RangedDownloadTest() : content_(Pattern(kLength)) {
    test::WriteFile(path_, std::string(kLength, '.'));
    package_ = test::OpenPackage(path_, "r+b");
    worker_ = std::make_unique<test::TestWorker>(package_);
  }

  // Task 2 of the file: bytes 1000..1999.
  CURLcode DownloadMiddleTask(const std::string& url) {
    // EndPos 0 means not yet assigned; assigning only once lets a second call continue from the
    // DownloadedPos that the first call left.
    if (worker_->task.EndPos == 0) worker_->Assign(2, 1000, 1999, kLength);
    return tool_.httpDownloadContent(url, worker_->task.DownloadedPos, worker_->task.EndPos,
                                     worker_.get());
  }
  std::string Package() {
    // The package is written through a buffered FILE, so it is flushed before the path is read
    // separately.
    std::fflush(package_.get());
    return test::ReadFile(path_);
  }
  std::string Untouched(std::size_t count) const { return std::string(count, '.'); }

  test::TempDir dir_;
  test::FaultHttpServer server_;
  const std::string content_;
  const std::string path_ = dir_.File("package.bin");
  test::SharedFile package_;
  std::unique_ptr<test::TestWorker> worker_;
  CLibcurlTool tool_;
};

// Three threads, each with its own tool and worker, write interleaved tasks into one shared file:
// worker 0 gets ids 1 and 4 (0..1023, 3072..4095), worker 1 gets ids 2 and 5 (1024..2047,
// 4096..5000), and worker 2 gets id 3 (2048..3071), for five tasks in all.
TEST_F(RangedDownloadTest, WorkersFillTheSharedPackage) {
  const std::int64_t taskSize = 1024;  // the last task is shorter
  server_.ServeFile("/pkg.zip", content_,
                    {.extraHeaders = {{"CF-RAY", "7d2f3a4b-LAX"}, {"CF-Cache-Status", "HIT"}}});
  constexpr int kWorkers = 3;
  std::vector<std::thread> threads;
  std::vector<std::string> failures(kWorkers);
  for (int w = 0; w < kWorkers; ++w) {
    threads.emplace_back([&, w] {
      CLibcurlTool tool;
      test::TestWorker worker(package_);
      for (std::int64_t start = w * taskSize, id = w + 1; start < kLength;
           start += kWorkers * taskSize, id += kWorkers) {
        const bool last = start + taskSize >= kLength;
        // A last task ends at kLength itself: start 4096 plus 1024 reaches past 5000, so EndPos is
        // 5000.
        worker.Assign(static_cast<std::int32_t>(id), start, last ? kLength : start + taskSize - 1,
                      kLength);
        // Cleared for each task, so every transfer must collect the CDN status again.
        worker.task.cdnStatus.clear();
        const CURLcode code = tool.httpDownloadContent(
            server_.url("/pkg.zip"), worker.task.DownloadedPos, worker.task.EndPos, &worker);
        if (code != CURLE_OK || !worker.complete() || worker.task.cdnStatus != "LAX/HIT") {
          // Each thread appends only to its own slot, so no lock is needed.
          failures[w] += "task " + std::to_string(id) + " code " + std::to_string(code) + "; ";
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  EXPECT_EQ(Package(), content_);
}

TEST_F(RangedDownloadTest, SendsTheUserAgentLineAndTheRange) {
  server_.ServeFile("/pkg.zip", content_);
  test::LogCapture log;
  EXPECT_EQ(DownloadMiddleTask(server_.url("/pkg.zip")), CURLE_OK);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].headers.at("user-agent"), kUserAgent);
  // The Range header is inclusive: bytes 1000 to 1999 are 1000 bytes.
  EXPECT_EQ(requests[0].headers.at("range"), "bytes=1000-1999");
  ASSERT_FALSE(log.lines().empty());
  // The logged pair is the task id and EndPos minus the start, here (2, 1999 - 1000 = 999).
  EXPECT_EQ(log.lines().front(), " Request Range: (2, 999) 1000-1999");
  // Only the task's own 1000 bytes change in the package.
  EXPECT_EQ(Package(), Untouched(1000) + content_.substr(1000, 1000) + Untouched(3000));
}

TEST_F(RangedDownloadTest, FollowsRedirects) {
  server_.ServeFile("/pkg.zip", content_);
  // The 302 from /old.zip is accepted by the header check and followed to /pkg.zip.
  server_.Redirect("/old.zip", "/pkg.zip");
  EXPECT_EQ(DownloadMiddleTask(server_.url("/old.zip")), CURLE_OK);
  EXPECT_TRUE(worker_->complete());
  EXPECT_EQ(Package().substr(1000, 1000), content_.substr(1000, 1000));
}

struct MisbehaviourCase {
  const char* name;
  test::FileFaults faults;
  // Matched as a prefix against any captured line, not only the last one.
  const char* logged;  // a log line starts so
};
void PrintTo(const MisbehaviourCase& c, std::ostream* out) { *out << c.name; }

class MisbehavingServerTest : public RangedDownloadTest,
                              public ::testing::WithParamInterface<MisbehaviourCase> {};

// Answers whose bytes do not belong at the task's position: not one of them
// may reach the package.
TEST_P(MisbehavingServerTest, WritesNothing) {
  server_.ServeFile("/pkg.zip", content_, GetParam().faults);
  test::LogCapture log;
  // A refused header makes the callback return 0, which libcurl reports as CURLE_WRITE_ERROR;
  // DownloadedPos stays at the task's start.
  EXPECT_EQ(DownloadMiddleTask(server_.url("/pkg.zip")), CURLE_WRITE_ERROR);
  EXPECT_EQ(worker_->task.DownloadedPos.load(), 1000);
  EXPECT_EQ(Package(), Untouched(kLength));
  bool found = false;
  for (const std::string& line : log.lines())
    found = found || line.rfind(GetParam().logged, 0) == 0;
  EXPECT_TRUE(found) << GetParam().logged;
}

// Each fault maps to a refusal: ignoring the range gives a 200 (error3), a wrong Content-Range
// start gives error4, total 5001 against length 5000 gives error1, a 500 is refused even though it
// carries a range, a first failed request is not retried within the call, and 80 KiB of filler
// headers gives error5.
INSTANTIATE_TEST_SUITE_P(
    RangedDownload, MisbehavingServerTest,
    ::testing::Values(
        MisbehaviourCase{"IgnoresRange", {.ignoreRange = true}, " HeaderCallback error3: "},
        MisbehaviourCase{
            "RangeStartsElsewhere", {.wrongContentRangeStart = true}, " HeaderCallback error4: "},
        MisbehaviourCase{"FileChanged", {.contentRangeTotal = "5001"}, " HeaderCallback error1: "},
        MisbehaviourCase{"ErrorPageWithRange", {.status = 500}, " HeaderCallback error3: "},
        MisbehaviourCase{"Unavailable", {.failFirstRequests = 1}, " HeaderCallback error3: "},
        MisbehaviourCase{"HeaderFlood", {.extraHeaders = test::FillerHeaders(80 * 1024)},
                         " HeaderCallback error5: "}),
    [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
  std::int64_t cutAfterBytes;
  // Each reached value equals 1000 plus the bytes received, except that a cut at 999 stops one
  // short of EndPos.
  std::int64_t reached;  // DownloadedPos after the cut
};
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.cutAfterBytes; }

class CutConnectionTest : public RangedDownloadTest,
                          public ::testing::WithParamInterface<CutCase> {};

// A cut leaves the task incomplete with what it has; the next request goes
// on from DownloadedPos and completes it.
TEST_P(CutConnectionTest, ResumesWhereItStopped) {
  const CutCase& c = GetParam();
  // A cut after 400 bytes leaves DownloadedPos at 1000 + 400 = 1400.
  server_.ServeFile("/pkg.zip", content_, {.cutAfterBytes = c.cutAfterBytes});
  EXPECT_NE(DownloadMiddleTask(server_.url("/pkg.zip")), CURLE_OK);
  EXPECT_FALSE(worker_->complete());
  EXPECT_EQ(worker_->task.DownloadedPos.load(), c.reached);
  EXPECT_EQ(Package().substr(1000, c.reached - 1000), content_.substr(1000, c.reached - 1000));

  server_.ServeFile("/pkg.zip", content_);
  // Cleared so that at(0) below is the resuming request and not the cut one.
  server_.ClearRequests();
  EXPECT_EQ(DownloadMiddleTask(server_.url("/pkg.zip")), CURLE_OK);
  EXPECT_TRUE(worker_->complete());
  // The resumed range starts at the recorded position: "bytes=1400-1999" or "bytes=1998-1999".
  EXPECT_EQ(server_.requests().at(0).headers.at("range"),
            "bytes=" + std::to_string(c.reached) + "-1999");
  EXPECT_EQ(Package(), Untouched(1000) + content_.substr(1000, 1000) + Untouched(3000));
}

// 999 bytes are all but EndPos's own: recording EndPos would read as
// complete, so the task records the byte before and fetches two again.
INSTANTIATE_TEST_SUITE_P(RangedDownload, CutConnectionTest,
                         ::testing::Values(CutCase{400, 1400}, CutCase{999, 1998}));

// The last byte of the range arrives as a chunk of its own.
TEST_F(RangedDownloadTest, AChunkEndingJustBeforeEndPosDoesNotStopTheTransfer) {
  // The last byte is sent separately, after the other 999.
  server_.ServeFile("/pkg.zip", content_, {.lastBytesApart = 1});
  EXPECT_EQ(DownloadMiddleTask(server_.url("/pkg.zip")), CURLE_OK);
  EXPECT_TRUE(worker_->complete());
  // A single request proves that the transfer went on through the split instead of ending early
  // and being requested again.
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(Package(), Untouched(1000) + content_.substr(1000, 1000) + Untouched(3000));
}

// A server that answers the range up to the file's end: the task keeps its
// own bytes, the transfer stops there and counts as done.
TEST_F(RangedDownloadTest, AnAnswerPastTheRangeCompletesTheTask) {
  // The server sends bytes past 1999; they must not be written, and stopping there must not be
  // logged as a write or receive error.
  server_.ServeFile("/pkg.zip", content_, {.rangeToEnd = true});
  test::LogCapture log;
  EXPECT_EQ(DownloadMiddleTask(server_.url("/pkg.zip")), CURLE_OK);
  EXPECT_TRUE(worker_->complete());
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(Package(), Untouched(1000) + content_.substr(1000, 1000) + Untouched(3000));
  for (const std::string& line : log.lines()) {
    EXPECT_FALSE(line.starts_with(" Write Error.")) << line;
    EXPECT_FALSE(line.starts_with(" 接收数据错误")) << line;
  }
}

TEST_F(RangedDownloadTest, NoSchemeButHttpAndHttpsIsAsked) {
  test::TcpListener service;
  ASSERT_NE(service.port(), 0);
  // The scheme is refused before any connection: the listener sees none and the package stays
  // untouched.
  EXPECT_EQ(DownloadMiddleTask("gopher://127.0.0.1:" + std::to_string(service.port()) + "/_x"),
            CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_FALSE(service.Connected());
  EXPECT_EQ(Package(), Untouched(kLength));
}

TEST(RangedDownloadWithoutHandleTest, FailsWithInitError) {
  // A tool built without a handle fails each request with CURLE_FAILED_INIT.
  CLibcurlTool tool(nullptr);
  test::TestWorker worker{test::SharedFile()};
  worker.Assign(3, 0, 9, 20);
  test::LogCapture log;
  EXPECT_EQ(tool.httpDownloadContent("http://127.0.0.1:1/x", 0, 9, &worker), CURLE_FAILED_INIT);
  // The request range is logged before the handle is found missing.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{" Request Range: (3, 9) 0-9", " curl easy init fail !!!"}));
  // A null worker is rejected with its own code.
  EXPECT_EQ(tool.httpDownloadContent("http://127.0.0.1:1/x", 0, 9, nullptr),
            CURLE_BAD_FUNCTION_ARGUMENT);
}

}  // namespace
