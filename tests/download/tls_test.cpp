// Every transfer verifies certificate and host name; a configured trust
// anchor is trusted in addition to the system CA store.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "config/endpoints.h"
#include "download/CLibcurlTool.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "fixtures/test_certificate.h"
#include "test_worker.h"

namespace {

// Each test serves HTTPS with a certificate of its own. TearDown resets the endpoint configuration
// so that a trust anchor loaded by one test cannot reach another.
class TlsTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetEndpoints(); }

  std::unique_ptr<test::FaultHttpServer> Serve(const test::TestCertificate& certificate) {
    // The server is given file paths, so the certificate and key are written into the temporary
    // folder first.
    const std::string cert = dir_.Write("cert.pem", certificate.certificatePem).string();
    const std::string key = dir_.Write("key.pem", certificate.keyPem).string();
    auto server = std::make_unique<test::FaultHttpServer>(cert, key);
    server->ServeFile("/pkg.zip", content_);
    server->Handle("POST", "/post", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("ok", "text/plain");
    });
    // The log-upload path is handled so that UploadFile, aimed at this server through the
    // log_upload endpoint, has somewhere to post.
    server->Handle("POST", "/v1/productLogUpload",
                   [](const httplib::Request&, httplib::Response& response) {
                     response.set_content("ok", "text/plain");
                   });
    return server;
  }
  // Points log_upload at this server and adds the certificate as a trust anchor. Because the
  // ASSERT sits in a helper, a failure ends only this helper.
  void Trust(const test::TestCertificate& certificate, const test::FaultHttpServer& server) {
    std::string error;
    ASSERT_TRUE(LoadEndpointsXml("<Endpoints><Endpoint name=\"log_upload\" url=\"" +
                                     server.url("") + "\"/><TrustAnchor>" + certificate.certificatePem +
                                     "</TrustAnchor></Endpoints>",
                                 &error))
        << error;
  }
  // Each transfer, true when it got through.
  std::vector<std::pair<std::string, bool>> RunAll(const test::FaultHttpServer& server) {
    // Runs five transfer kinds against one server and pairs each name with whether it returned
    // success.
    const std::string url = server.url("/pkg.zip");
    CLibcurlTool tool;
    std::string text;
    long status = 0;
    test::TestWorker worker(test::OpenPackage(dir_.File("package.bin")));
    // The worker takes bytes 0..9 of the 16-byte content, so the ranged download asks for part of
    // the file.
    worker.Assign(1, 0, 9, static_cast<std::int64_t>(content_.size()));
    // UploadFile prints the server's answer; capturing stdout keeps that out of the test output,
    // and the text is dropped.
    testing::internal::CaptureStdout();
    const int uploaded = tool.UploadFile(dir_.Write("pack.zip", "z").string(), "", "p", "1", "");
    testing::internal::GetCapturedStdout();
    // httpDownloadContent writes through the worker into package.bin, opened above.
    return {
        {"httpDownloadContent", tool.httpDownloadContent(url, 0, 9, &worker) == CURLE_OK},
        {"GetHeader", tool.GetHeader(url, text, status) == CURLE_OK},
        {"httpGet", tool.httpGet(url, text, false) == CURLE_OK},
        {"HttpPost", tool.HttpPost(server.url("/post"), "x", text) == CURLE_OK},
        {"UploadFile", uploaded == 0},
    };
  }

  test::TempDir dir_;
  const std::string content_ = "0123456789abcdef";
};

TEST_F(TlsTest, RefusesAnUnknownCertificate) {
  auto server = Serve(test::MakeSelfSignedCertificate("IP:127.0.0.1"));
  std::string error;
  ASSERT_TRUE(LoadEndpointsXml(
      "<Endpoints><Endpoint name=\"log_upload\" url=\"" + server->url("") + "\"/></Endpoints>",
      &error));
  // Every transfer must fail, and the server sees no request because verification fails before any
  // HTTP is sent.
  for (const auto& [transfer, through] : RunAll(*server)) EXPECT_FALSE(through) << transfer;
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(TlsTest, AcceptsTheConfiguredTrustAnchor) {
  const test::TestCertificate certificate = test::MakeSelfSignedCertificate("IP:127.0.0.1");
  auto server = Serve(certificate);
  Trust(certificate, *server);
  // With the same certificate as anchor, all five transfers get through.
  for (const auto& [transfer, through] : RunAll(*server)) EXPECT_TRUE(through) << transfer;
}

// The system's store is wherever the running distribution keeps it; a
// program that trusted only its libcurl's compiled-in place would refuse
// every server elsewhere.
TEST_F(TlsTest, TrustsTheStoreTheSystemNames) {
  const test::TestCertificate certificate = test::MakeSelfSignedCertificate("IP:127.0.0.1");
  auto server = Serve(certificate);
  std::string error;
  ASSERT_TRUE(LoadEndpointsXml(
      "<Endpoints><Endpoint name=\"log_upload\" url=\"" + server->url("") + "\"/></Endpoints>",
      &error));
  // SSL_CERT_FILE and SSL_CERT_DIR name a bundle holding the certificate. No anchor is configured,
  // so success can only come from the store these variables name.
  test::ScopedEnv bundle("SSL_CERT_FILE",
                         dir_.Write("system/bundle.pem", certificate.certificatePem).string());
  test::ScopedEnv folder("SSL_CERT_DIR", dir_.File("system"));
  for (const auto& [transfer, through] : RunAll(*server)) EXPECT_TRUE(through) << transfer;
}

TEST_F(TlsTest, RefusesATrustedCertificateForAnotherHost) {
  // The certificate is trusted but names another host, so the host-name check fails on 127.0.0.1.
  const test::TestCertificate certificate = test::MakeSelfSignedCertificate("DNS:elsewhere.example");
  auto server = Serve(certificate);
  Trust(certificate, *server);
  CLibcurlTool tool;
  std::string body;
  EXPECT_EQ(tool.httpGet(server->url("/pkg.zip"), body, false), CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(TlsTest, UnreadableAnchorLeavesTheSystemStore) {
  auto server = Serve(test::MakeSelfSignedCertificate("IP:127.0.0.1"));
  std::string error;
  // Loading still succeeds with an anchor that is not a certificate, and the self-signed server is
  // still refused below.
  ASSERT_TRUE(LoadEndpointsXml(
      "<Endpoints><TrustAnchor>not a certificate</TrustAnchor></Endpoints>", &error));
  CLibcurlTool tool;
  std::string body;
  EXPECT_EQ(tool.httpGet(server->url("/pkg.zip"), body, false), CURLE_PEER_FAILED_VERIFICATION);
}

}  // namespace
