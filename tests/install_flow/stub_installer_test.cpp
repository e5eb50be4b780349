// The real stub while the package's installer runs: asked to end, it ends
// within seconds, and the installer, left alone, finishes on its own. The
// stub runs with the AutoRun switch, which presses Install by itself,
// against an in-process server as every service and a signed shell script
// as the package.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <initializer_list>
#include <string>
#include <utility>

#include "fixtures/endpoints_xml.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/process_state.h"
#include "fixtures/wait_until.h"
#include "hash/md5.h"
#include "install_flow/signed_installer.h"
#include "startup/stub_sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string UpdateAnswer(const std::string& packageUrl, const std::string& package) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Downloader>";
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, std::string>>{
           {"Software_name", "Brisko"},
           {"Software_version", "1.0.0.0"},
           {"Process_name", "brisko_stubtest_product"},
           {"Download_url", packageUrl},
           {"Extra_download_url", packageUrl},
           {"Md5", hash::Md5Hex(package)},
           {"Filesize", std::to_string(package.size())},
           {"Downloader_type", "1"},
           {"Downloader_config", "0"}}) {
    xml += std::string("<") + name + ">" + text + "</" + name + ">";
  }
  return xml + "</Downloader>";
}

TEST(StubInstallerRun, EndingTheStubWhileItsInstallerRunsEndsItAndLeavesTheInstallerToFinish) {
  // Started by root, the stub runs as a desktop user and installs below its home.
  test::StubSandbox sandbox(test::StubSandbox::User::kDesktop);
  REQUIRE_TEST_DISPLAY(!sandbox.display().empty());
  const fs::path pidFile = sandbox.home() / "installer-pid";
  const fs::path release = sandbox.home() / "release-installer";
  const fs::path finished = sandbox.home() / "installer-finished";
  // The installer runs until the test lets it go, at most a minute.
  const std::string package = flowtest::SignedInstaller(
      "#!/bin/sh\n"
      "echo $$ > '" + pidFile.string() + "'\n" +
      "i=0; while [ ! -e '" + release.string() + "' ] && [ $i -lt 1200 ]; do\n"
      "  sleep 0.05; i=$((i+1))\n"
      "done\n"
      "echo done > '" + finished.string() + "'\n"
      "exit 0\n");
  ASSERT_FALSE(package.empty());
  test::FaultHttpServer services;
  services.ServeFile("/brisko_setup.exe", package);
  const std::string answer = UpdateAnswer(services.url("/brisko_setup.exe"), package);
  services.Handle("GET", "/queryDownloader",
                  [answer](const httplib::Request&, httplib::Response& response) {
                    response.set_content(answer, "text/xml");
                  });
  services.Handle("POST", "/g/collect", [](const httplib::Request&, httplib::Response& response) {
    response.status = 204;
  });
  services.Handle("POST", "/collect", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });

  const fs::path skin = sandbox.CopySkin("skin", std::to_string(83000 + ::getpid() % 1000));
  test::WriteFile(skin / "configure" / "endpoints.xml",
                  test::EndpointsXmlAllAt(services.url(""), flowtest::SigningAnchorPem()));
  const fs::path stub = sandbox.MakeStub(skin, "stub");
  test::WriteFile(stub.parent_path() / "cv_downloader.cfg", "[Settings]\nAutoRun=1\n");
  const std::unique_ptr<test::ChildProcess> process = sandbox.Start(stub);

  ASSERT_TRUE(test::WaitUntil([&] { return test::PidsInFile(pidFile).size() == 1; }, 120s, 50ms))
      << "the installer did not start";
  const int installer = test::PidsInFile(pidFile)[0];

  // The session asks the stub to end, as it does when the desktop closes it.
  process->Signal(SIGTERM);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(process->WaitForExit(test::kShutdownLimit), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s) << "the stub waited for the installer";
  const fs::path log =
      sandbox.WaitForLogLine(" Install flow cancelled while the installer runs", 0ms);
  EXPECT_FALSE(log.empty());
  EXPECT_TRUE(test::ProcessRuns(installer)) << "the installer was cut off";

  test::WriteFile(release, "");
  EXPECT_TRUE(test::WaitUntil([&] { return fs::exists(finished); }, 20s, 50ms));
  EXPECT_TRUE(test::WaitUntil([&] { return !test::ProcessRuns(installer); }, 20s, 50ms));
  if (!log.empty()) {
    EXPECT_EQ(test::ReadFile(log).find(" install Finished, "), std::string::npos);
  }
}

}  // namespace
