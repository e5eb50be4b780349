// The header probe, the plain GET, the POST and the error texts.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "download/CLibcurlTool.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/log_capture.h"
#include "fixtures/tcp_listener.h"
#include "net/receive_limit.h"

namespace {

// Counts occurrences of `what` in `text`. Each search restarts one past the last hit, so
// overlapping hits count: "aa" in "aaa" gives 2.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// Tail of the line logged when an answer is cut off for size; the head names the URL.
constexpr char kBeyondLimit[] = " is beyond its size limit, transfer stopped";

// A port nobody listens on: the server's, after it is gone.
std::string ClosedUrl() {
  // The server is destroyed on return, so the URL names a port that refuses connections, which
  // gives CURLE_COULDNT_CONNECT.
  test::FaultHttpServer gone;
  return gone.url("/");
}

// One tool per test, so consecutive calls in a test reuse it.
class TransfersTest : public ::testing::Test {
 protected:
  test::FaultHttpServer server_;
  CLibcurlTool tool_;
};

TEST_F(TransfersTest, GetHeaderReturnsEveryBlockOfTheRedirectChain) {
  server_.ServeFile("/file.zip", std::string(1234, 'x'));
  server_.Redirect("/first", "/second", 301);
  server_.Redirect("/second", "/file.zip");
  std::string header;
  long status = 0;
  EXPECT_EQ(tool_.GetHeader(server_.url("/first"), header, status), CURLE_OK);
  EXPECT_EQ(status, 200);
  // One block each for the 301, the second redirect and the final 200. The string starts with the
  // first block, while `status` is the final 200.
  EXPECT_EQ(Count(header, "HTTP/1.1 "), 3u);
  EXPECT_EQ(header.rfind("HTTP/1.1 301", 0), 0u);
  EXPECT_NE(header.find("Content-Length: 1234"), std::string::npos);
  // Every request of the chain, the redirects included, is a HEAD.
  for (const auto& request : server_.requests()) EXPECT_EQ(request.method, "HEAD");
}

TEST_F(TransfersTest, GetHeaderCutsTo1999Bytes) {
  // The 3000-byte header pushes the block past the cut.
  server_.ServeFile("/file.zip", "x", {.extraHeaders = {{"X-Padding", std::string(3000, 'p')}}});
  std::string header;
  long status = 0;
  EXPECT_EQ(tool_.GetHeader(server_.url("/file.zip"), header, status), CURLE_OK);
  EXPECT_EQ(status, 200);
  // The block is cut to 1999 bytes from its start, and the call still returns CURLE_OK with the
  // status.
  EXPECT_EQ(header.size(), 1999u);
  EXPECT_EQ(header.rfind("HTTP/1.1 200", 0), 0u);
}

TEST_F(TransfersTest, GetHeaderReportsStatusAndFailure) {
  std::string header = "stale";
  long status = 0;
  // A 404 is no transfer error: CURLE_OK with status 404 and the 404 block.
  EXPECT_EQ(tool_.GetHeader(server_.url("/missing"), header, status), CURLE_OK);
  EXPECT_EQ(status, 404);
  EXPECT_EQ(header.rfind("HTTP/1.1 404", 0), 0u);

  test::LogCapture log;
  // A failed connect empties the header, sets status 0 and logs one line.
  EXPECT_EQ(tool_.GetHeader(ClosedUrl(), header, status), CURLE_COULDNT_CONNECT);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(header, "");
  EXPECT_EQ(log.lines(), std::vector<std::string>{" Curl Connect Server Error"});
}

TEST_F(TransfersTest, HttpGetReturnsTheBody) {
  server_.ServeFile("/info", "{\"a\":1}");
  server_.Redirect("/moved", "/info");
  std::string body;
  // The redirect is followed and only the final body is returned.
  EXPECT_EQ(tool_.httpGet(server_.url("/moved"), body, false), CURLE_OK);
  EXPECT_EQ(body, "{\"a\":1}");
  // Only the ranged download introduces itself.
  for (const auto& request : server_.requests()) EXPECT_EQ(request.headers.count("user-agent"), 0u);
}

TEST_F(TransfersTest, HttpGetKeepsWhatArrivedBeforeAFailure) {
  // The server cuts the answer after 4 bytes.
  server_.ServeFile("/info", "0123456789", {.cutAfterBytes = 4});
  std::string body;
  test::LogCapture log;
  // The cut gives CURLE_PARTIAL_FILE while the 4 bytes received stay in `body`.
  EXPECT_EQ(tool_.httpGet(server_.url("/info"), body, false), CURLE_PARTIAL_FILE);
  EXPECT_EQ(body, "0123");
  EXPECT_TRUE(log.lines().empty()) << "the plain GET leaves errors to its caller";
}

// The header probe and the GET run on the same tool. A body of "body" shows the probe's options
// did not carry over.
TEST_F(TransfersTest, HandleIsReusedWithoutLeftoverOptions) {
  server_.ServeFile("/info", "body");
  std::string header, body;
  long status = 0;
  EXPECT_EQ(tool_.GetHeader(server_.url("/info"), header, status), CURLE_OK);
  EXPECT_EQ(tool_.httpGet(server_.url("/info"), body, false), CURLE_OK);
  EXPECT_EQ(body, "body") << "the header probe's options survived";
}

TEST_F(TransfersTest, HttpPostSendsTheBodyAndReturnsTheResponse) {
  server_.Handle("POST", "/report",
                 [](const httplib::Request& request, httplib::Response& response) {
                   response.set_content("got " + request.body, "text/plain");
                 });
  // The stale text must be replaced by the answer, not appended to.
  std::string response = "stale";
  EXPECT_EQ(tool_.HttpPost(server_.url("/report"), "a=1&b=2", response), CURLE_OK);
  EXPECT_EQ(response, "got a=1&b=2");
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, "a=1&b=2");
  // A POST to a closed port reports the connect failure.
  EXPECT_EQ(tool_.HttpPost(ClosedUrl(), "x", response), CURLE_COULDNT_CONNECT);
}

// What a server sends into memory is bounded: an answer or a header block
// past its limit stops the transfer and leaves nothing of it; one that
// reaches the limit exactly is whole.
TEST_F(TransfersTest, AnswersPastTheirLimitFailAndLeaveNothing) {
  // A 64 MiB stream, which the test expects to exceed the answer limit.
  server_.ServeStream("/endless", std::int64_t{64} << 20);
  // Builds a POST handler answering with exactly `bytes` bytes.
  const auto answerOf = [](std::size_t bytes) {
    return [bytes](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(bytes, 'r'), "text/plain");
    };
  };
  server_.Handle("POST", "/full", answerOf(kMaxAnswerBytes));
  server_.Handle("POST", "/over", answerOf(kMaxAnswerBytes + 1));
  // Filler headers that the test expects to exceed the header limit.
  server_.ServeFile("/headers.zip", "x", {.extraHeaders = test::FillerHeaders(kMaxHeaderBytes)});
  test::LogCapture log;

  std::string body = "stale";
  // The stale text becomes empty: nothing of a stopped answer is kept.
  EXPECT_EQ(tool_.httpGet(server_.url("/endless"), body, false), CURLE_WRITE_ERROR);
  EXPECT_EQ(body, "");
  std::string response;
  // An answer of exactly kMaxAnswerBytes arrives whole.
  EXPECT_EQ(tool_.HttpPost(server_.url("/full"), "a=b", response), CURLE_OK);
  EXPECT_EQ(response.size(), kMaxAnswerBytes);
  EXPECT_EQ(tool_.HttpPost(server_.url("/over"), "a=b", response), CURLE_WRITE_ERROR);
  EXPECT_EQ(response, "");
  std::string header;
  long status = 0;
  EXPECT_EQ(tool_.GetHeader(server_.url("/headers.zip"), header, status), CURLE_WRITE_ERROR);
  EXPECT_EQ(header, "");

  // Only the size-stop lines are collected. /full must not appear, and the three stops are logged
  // in call order.
  std::vector<std::string> stopped;
  for (const std::string& line : log.lines()) {
    if (line.starts_with(" The answer of ")) stopped.push_back(line);
  }
  EXPECT_EQ(stopped, (std::vector<std::string>{
                         " The answer of " + server_.url("/endless") + kBeyondLimit,
                         " The answer of " + server_.url("/over") + kBeyondLimit,
                         " The answer of " + server_.url("/headers.zip") + kBeyondLimit}));
}

// Only http and https leave the program, also where a redirect leads (the
// POST follows none).
TEST_F(TransfersTest, NoTransferAsksForAnotherSchemeThanHttpOrHttps) {
  // The listener is the destination of the other schemes; Connected() staying false shows none
  // reached it.
  test::TcpListener service;
  ASSERT_NE(service.port(), 0);
  const std::string place = "127.0.0.1:" + std::to_string(service.port());
  server_.Redirect("/away", "gopher://" + place + "/_x");
  std::string text;
  long status = 0;
  // Each scheme is refused by all three transfers with CURLE_UNSUPPORTED_PROTOCOL.
  for (const std::string& url : {"gopher://" + place + "/_SET%20k%20v%0D%0A",
                                 "dict://" + place + "/d:x", "telnet://" + place}) {
    EXPECT_EQ(tool_.GetHeader(url, text, status), CURLE_UNSUPPORTED_PROTOCOL) << url;
    EXPECT_EQ(tool_.httpGet(url, text, false), CURLE_UNSUPPORTED_PROTOCOL) << url;
    EXPECT_EQ(tool_.HttpPost(url, "a=b", text), CURLE_UNSUPPORTED_PROTOCOL) << url;
  }
  // A redirect to another scheme is refused as well, for the two transfers that follow redirects.
  EXPECT_EQ(tool_.GetHeader(server_.url("/away"), text, status), CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(tool_.httpGet(server_.url("/away"), text, false), CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_FALSE(service.Connected());
}

TEST(MissingHandleTest, TransfersOnTheToolsHandleFail) {
  // The tool is built without a libcurl handle.
  CLibcurlTool tool(nullptr);
  std::string text;
  long status = 0;
  // The lambdas capture `text` and `status` by reference; both httpGet overloads are covered.
  const std::vector<std::function<CURLcode()>> transfers = {
      [&] { return tool.GetHeader("http://127.0.0.1:1/", text, status); },
      [&] { return tool.httpGet("http://127.0.0.1:1/", 0, 0, 0, text, status); },
      [&] { return tool.httpGet("http://127.0.0.1:1/", text, false); },
  };
  for (const auto& transfer : transfers) {
    test::LogCapture log;
    // Every transfer fails with CURLE_FAILED_INIT and logs exactly one line.
    EXPECT_EQ(transfer(), CURLE_FAILED_INIT);
    EXPECT_EQ(log.lines(), std::vector<std::string>{" curl easy init fail !!!"});
  }
}

TEST(FigureErrorTest, LogsTheTextOfEachCode) {
  // Codes without a text of their own log " Curl Else Error: " and the number (0, 19, 21, 24, 29,
  // 32, 60). Codes 13 and 14 share one text.
  const std::vector<std::pair<int, std::string>> texts = {
      {0, " Curl Else Error: 0"},
      {1, " ProtoControl Unsupport!"},
      {2, " Init Failed!"},
      {3, " Curl RemotePath Error"},
      {4, " libcurl InitFailed，Please Try again!"},
      {5, " Cannt resovlve proxy!"},
      {6, " cannt resovlve server!"},
      {7, " Curl Connect Server Error"},
      {8, " FTP服务器非法回复"},
      {9, " Acess Denied!"},
      {10, " FTP连接失败"},
      {11, " FTP服务器未知回复"},
      {12, " FTP连接超时"},
      {13, " Curl unknow error!"},
      {14, " Curl unknow error!"},
      {15, " 内部故障"},
      {16, " HTTP2错误"},
      {17, " FTP获取传输类型失败"},
      {18, " 服务器返回文件大小非法"},
      {19, " Curl Else Error: 19"},
      {21, " Curl Else Error: 21"},
      {22, " HTTP请求错误"},
      {23, " 接收数据错误"},
      {24, " Curl Else Error: 24"},
      {25, " 上传数据错误"},
      {26, " 本地文件读取错误"},
      {27, " 内存不足"},
      {28, " Curl Time out"},
      {29, " Curl Else Error: 29"},
      {30, " FTP端口失败"},
      {32, " Curl Else Error: 32"},
      {33, " 请求的数据范围错误"},
      {60, " Curl Else Error: 60"},
  };
  for (const auto& [code, text] : texts) {
    // A new capture per code lets each check see that code's single line.
    test::LogCapture log;
    // figureError returns 1 for every code listed.
    EXPECT_EQ(CLibcurlTool::figureError(static_cast<CURLcode>(code)), 1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{text}) << code;
  }
}

}  // namespace
