/*
 * Tests drive CurlHttpClient against the fixture's local test server, checking the result codes
 * and texts the client returns and the requests the server recorded. Each test builds its client
 * from Options(), which sends the client's library log to the fixture's Logs folder and uses short
 * timeouts; LibraryLogText then shows which failures were written. The HTTPS tests start a TLS
 * server with a freshly made certificate, and some call Trust to load an endpoints document whose
 * TrustAnchor adds certificates before the client is built.
 */
#include "weblog/curl_http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "config/endpoints.h"
#include "net/receive_limit.h"
#include "platform/utf8.h"
#include "fixtures/test_certificate.h"
#include "web_log_fixture.h"

namespace {

using weblog_test::FastClientOptions;

class CurlHttpClientTest : public weblog_test::WebLogTest {
 protected:
  HttpClientOptions Options() const {
    // The Logs path is turned into a wide string, and FastClientOptions gives 500 ms connect and
    // total timeouts scaled by the sanitizer slowdown.
    return FastClientOptions(platform::FromUtf8(logs_.string()));
  }
  // The library log is the file named ".log" inside the Logs folder; a test that expects no
  // failures compares its text with the empty string.
  std::string LibraryLogText() const { return test::ReadFile(logs_ / ".log"); }

  // A port nobody listens on: the server's, once it is gone.
  static std::string ClosedUrl() {
    std::string url;
    {
      // The server is destroyed when this block ends, so its port stops listening and a transfer
      // to the URL fails with CURLE_COULDNT_CONNECT.
      test::FaultHttpServer gone;
      url = gone.url("/nobody");
    }
    return url;
  }
};

TEST_F(CurlHttpClientTest, GetAndPostSendWhatTheyAreGiven) {
  Answer("GET", "/get", 200, "got it");
  Answer("POST", "/post", 201, "made");
  CurlHttpClient client(Options());
  CurlHttpClient::Response response;
  // Extra headers are given as "Name: value" strings; the server records header names in lower
  // case, hence at("x-one") below.
  ASSERT_EQ(client.Get(server_.url("/get?a=1"), {"Accept: */*", "X-One: 1"}, &response), CURLE_OK);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.text, "got it");
  // The header has no space after the colon, yet the server reports the value without leading
  // space.
  ASSERT_EQ(client.Post(server_.url("/post"), "Content-Type:application/json; charset=utf-8",
                        "{\"k\": 1}", &response),
            CURLE_OK);
  EXPECT_EQ(response.status, 201);
  // After Post, LastResponse carries the same text as the output parameter.
  EXPECT_EQ(client.LastResponse().text, "made");

  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].query, "a=1");
  EXPECT_EQ(requests[0].headers.at("x-one"), "1");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, "{\"k\": 1}");
  EXPECT_EQ(requests[1].headers.at("content-type"), "application/json; charset=utf-8");
  // Successful transfers write nothing to the library log.
  EXPECT_EQ(LibraryLogText(), "");
}

TEST_F(CurlHttpClientTest, FollowsRedirects) {
  // Only /old is asked for; the text can come only from /new, so the client must have followed the
  // redirect.
  server_.Redirect("/old", server_.url("/new"));
  Answer("GET", "/new", 200, "moved here");
  CurlHttpClient client(Options());
  CurlHttpClient::Response response;
  ASSERT_EQ(client.Get(server_.url("/old"), {}, &response), CURLE_OK);
  EXPECT_EQ(response.text, "moved here");
}

TEST_F(CurlHttpClientTest, FailuresGoToTheLibraryLog) {
  CurlHttpClient client(Options());
  // Pre-filled with status 7 and "untouched", so a failed transfer that left the output alone can
  // be seen.
  CurlHttpClient::Response response{7, "untouched"};
  EXPECT_EQ(client.Get(ClosedUrl(), {}, &response), CURLE_COULDNT_CONNECT);
  EXPECT_EQ(response.text, "untouched");
  // A space in the host name makes the URL malformed (libcurl code 3) before any connection.
  EXPECT_EQ(client.Post("http://bad host/", "X: 1", "", &response), CURLE_URL_MALFORMAT);
  const std::string log = LibraryLogText();
  // regex_match needs the whole log to be exactly two lines, in call order, each a bracketed time
  // stamp and the failing libcurl code.
  EXPECT_TRUE(
      std::regex_match(log, std::regex(R"(\[\d{4}/\d{1,2}/\d{1,2}-\d{1,2}:\d{1,2}:\d{1,2}\] )"
                                       R"(Failed to perform request \[7\]\n)"
                                       R"(\[[-0-9/:]+\] Failed to perform request \[3\]\n)")))
      << log;
}

TEST_F(CurlHttpClientTest, NoLogFolderNoLogFile) {
  // With the Logs folder gone, a failure must not create it.
  std::filesystem::remove_all(logs_);
  CurlHttpClient client(Options());
  EXPECT_EQ(client.Get(ClosedUrl(), {}, nullptr), CURLE_COULDNT_CONNECT);
  EXPECT_FALSE(std::filesystem::exists(logs_));
}

TEST_F(CurlHttpClientTest, TimeOutsAndOversizedAnswers) {
  Hang("GET", "/hang");
  server_.Handle("GET", "/huge", [](const httplib::Request&, httplib::Response& response) {
    // One byte over kMaxAnswerBytes, so the client stops writing and reports CURLE_WRITE_ERROR.
    response.set_content(std::string(kMaxAnswerBytes + 1, 'x'), "text/plain");
  });
  CurlHttpClient client(Options());
  // The hang handler holds the answer for up to 20 s; the shortened total timeout ends the
  // transfer first.
  EXPECT_EQ(client.Get(server_.url("/hang"), {}, nullptr), CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(client.Get(server_.url("/huge"), {}, nullptr), CURLE_WRITE_ERROR);
}

TEST_F(CurlHttpClientTest, CancelStopsRunningAndLaterTransfers) {
  Hang("GET", "/hang");
  std::atomic<bool> cancel{false};
  HttpClientOptions options = Options();
  // A 20 s total timeout leaves only the cancel flag, set after 200 ms, to end the first Get
  // before it times out.
  options.totalTimeout = std::chrono::milliseconds(20000);
  options.cancel = &cancel;
  CurlHttpClient client(options);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  EXPECT_EQ(client.Get(server_.url("/hang"), {}, nullptr), CURLE_ABORTED_BY_CALLBACK);
  canceller.join();
  server_.ClearRequests();
  // The flag is still set, so the second Get is aborted too, and the server records no request at
  // all.
  EXPECT_EQ(client.Get(server_.url("/hang"), {}, nullptr), CURLE_ABORTED_BY_CALLBACK);
  EXPECT_TRUE(server_.requests().empty());
}

// HTTPS is verified: a certificate nobody vouches for, or one for another
// host, fails the transfer; the endpoints' trust anchor adds to the system's.
class CurlHttpsTest : public CurlHttpClientTest {
 protected:
  // Writes the certificate and key into the temporary directory and starts a TLS server on them
  // that answers GET /hello.
  std::unique_ptr<test::FaultHttpServer> TlsServer(
      const test::TestCertificate& certificate) {
    test::WriteFile(dir_.path() / "cert.pem", certificate.certificatePem);
    test::WriteFile(dir_.path() / "key.pem", certificate.keyPem);
    auto server =
        std::make_unique<test::FaultHttpServer>(dir_.File("cert.pem"), dir_.File("key.pem"));
    server->Handle("GET", "/hello", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("hello over TLS", "text/plain");
    });
    return server;
  }
  // The PEM text may hold several certificates one after another; loading must succeed or the test
  // stops.
  static void Trust(const std::string& pem) {
    std::string error;
    ASSERT_TRUE(
        LoadEndpointsXml("<Endpoints><TrustAnchor>" + pem + "</TrustAnchor></Endpoints>", &error))
        << error;
  }
};

TEST_F(CurlHttpsTest, AnUnknownCertificateIsRefused) {
  const auto server = TlsServer(test::MakeSelfSignedCertificate("IP:127.0.0.1"));
  CurlHttpClient client(Options());
  EXPECT_EQ(client.Get(server->url("/hello"), {}, nullptr), CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_NE(LibraryLogText().find("Failed to perform request [60]\n"), std::string::npos);
}

TEST_F(CurlHttpsTest, TheTrustAnchorIsTrusted) {
  const auto certificate = test::MakeSelfSignedCertificate("IP:127.0.0.1");
  const auto server = TlsServer(certificate);
  const auto other = test::MakeSelfSignedCertificate("DNS:unrelated.example");
  // The anchor holds two certificates with the server's second, so every certificate in it is
  // trusted, not only the first.
  Trust(other.certificatePem + certificate.certificatePem);
  CurlHttpClient client(Options());
  CurlHttpClient::Response response;
  ASSERT_EQ(client.Get(server->url("/hello"), {}, &response), CURLE_OK);
  EXPECT_EQ(response.text, "hello over TLS");
}

TEST_F(CurlHttpsTest, ATrustedCertificateForAnotherHostIsRefused) {
  // Trusted, but issued for a DNS name rather than the address the URL uses, so host verification
  // still fails.
  const auto certificate = test::MakeSelfSignedCertificate("DNS:other.example");
  const auto server = TlsServer(certificate);
  Trust(certificate.certificatePem);
  CurlHttpClient client(Options());
  EXPECT_EQ(client.Get(server->url("/hello"), {}, nullptr), CURLE_PEER_FAILED_VERIFICATION);
}

// An anchor that holds no certificate adds no trust: the system store alone
// still refuses the unknown server.
TEST_F(CurlHttpsTest, AnAnchorWithoutCertificateTrustsNothingMore) {
  const auto server = TlsServer(test::MakeSelfSignedCertificate("IP:127.0.0.1"));
  Trust("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----");
  CurlHttpClient client(Options());
  EXPECT_EQ(client.Get(server->url("/hello"), {}, nullptr), CURLE_PEER_FAILED_VERIFICATION);
}

}  // namespace
