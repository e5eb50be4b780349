// UploadFile against a log-upload endpoint in the test process.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "config/endpoints.h"
#include "download/CLibcurlTool.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/temp_dir.h"

namespace {

// A multipart part as the server received it: its file name and content.
struct ReceivedPart {
  std::string filename, content;
};

class UploadTest : public ::testing::Test {
 protected:
  // Points the log_upload endpoint at the server root. The handler records each received part by
  // field name and answers with `status_` and the body "stored".
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadEndpointsXml(
        "<Endpoints><Endpoint name=\"log_upload\" url=\"" + server_.url("/") + "\"/></Endpoints>",
        &error))
        << error;
    server_.Handle("POST", "/v1/productLogUpload",
                   [this](const httplib::Request& request, httplib::Response& response) {
                     for (const auto& [name, file] : request.files)
                       parts_[name] = {file.filename, file.content};
                     response.status = status_;
                     response.set_content("stored", "text/plain");
                   });
  }
  void TearDown() override { ResetEndpoints(); }

  // Fixes the product "prod-7" and version "1.2.3" and keeps what UploadFile prints in `console_`.
  int Upload(const std::string& path, const std::string& name, const std::string& catalogue = "") {
    testing::internal::CaptureStdout();
    const int result = tool_.UploadFile(path, name, "prod-7", "1.2.3", catalogue);
    console_ = testing::internal::GetCapturedStdout();
    return result;
  }

  test::TempDir dir_;
  test::FaultHttpServer server_;
  // Read by the handler when each request arrives, so a test can change it between uploads.
  int status_ = 200;
  std::map<std::string, ReceivedPart> parts_;
  std::string console_;
  CLibcurlTool tool_;
};

TEST_F(UploadTest, SendsTheFileAndTheProductFields) {
  const std::string path = dir_.Write("logs/pack.zip", "PK-zip-bytes").string();
  EXPECT_EQ(Upload(path, "crash_report.zip", "installer"), 0);
  // The parts expected are file, product_id, version and catalogue.
  ASSERT_EQ(parts_.size(), 4u);
  EXPECT_EQ(parts_["file"].filename, "crash_report.zip");
  EXPECT_EQ(parts_["file"].content, "PK-zip-bytes");
  EXPECT_EQ(parts_["product_id"].content, "prod-7");
  EXPECT_EQ(parts_["version"].content, "1.2.3");
  EXPECT_EQ(parts_["catalogue"].content, "installer");
  EXPECT_EQ(console_, "Response from server:\nstored\n");
  EXPECT_EQ(server_.requests().at(0).headers.at("accept"), "*/*");
}

TEST_F(UploadTest, LeavesOutAnEmptyCatalogue) {
  EXPECT_EQ(Upload(dir_.Write("pack.zip", "z").string(), "a.zip"), 0);
  EXPECT_EQ(parts_.count("catalogue"), 0u);
  // With an empty catalogue that part is left out, leaving three.
  EXPECT_EQ(parts_.size(), 3u);
}

TEST_F(UploadTest, NamesAnUnnamedUploadAfterTheTime) {
  const struct {
    const char* relative;
    const char* extension;
  } cases[] = {{"logs/pack.zip", ".zip"}, {"logs/package", ".tmp"}, {"logs.old/package", ".tmp"}};
  for (const auto& c : cases) {
    parts_.clear();
    EXPECT_EQ(Upload(dir_.Write(c.relative, "data").string(), ""), 0) << c.relative;
    // "NoName_" is followed by 17 digits and the extension; the backslash makes the extension's
    // dot literal.
    const std::regex expected(std::string("NoName_[0-9]{17}\\") + c.extension);
    EXPECT_TRUE(std::regex_match(parts_["file"].filename, expected)) << parts_["file"].filename;
  }
}

TEST_F(UploadTest, ReportsFailures) {
  // A path under five characters returns -1 before any request is made.
  EXPECT_EQ(Upload("a.gz", "x.gz"), -1) << "path shorter than 5 characters";
  EXPECT_TRUE(server_.requests().empty());
  // A missing file and a 500 answer both return -3.
  EXPECT_EQ(Upload(dir_.File("absent.zip"), "x.zip"), -3);
  status_ = 500;
  EXPECT_EQ(Upload(dir_.Write("pack.zip", "z").string(), "x.zip"), -3);
  // With the 500, the server's body is still printed.
  EXPECT_EQ(console_, "Response from server:\nstored\n");
}

// A link at the archive's name is not followed: what it points at is not
// sent, and no request goes out.
TEST_F(UploadTest, RefusesALinkAtTheArchiveName) {
  const std::string victim = dir_.Write("victim.txt", "not for the server").string();
  const std::string link = dir_.File("pack.zip");
  // The archive name is a symbolic link to another file.
  std::filesystem::create_symlink(victim, link);
  // The link is refused with -3: no request goes out and no part is received.
  EXPECT_EQ(Upload(link, "x.zip"), -3);
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(parts_.empty());
}

}  // namespace
