// The release stub as a maker uses it: a product stub made from it with
// stubctl make-stub starts and reaches its window, and its crash is read
// back with names and lines from the release's debug file.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "fixtures/run_command.h"
#include "release_paths.h"
#include "startup/stub_sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ReleaseStub : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_RELEASE_STUB();
    if (sandbox_.display().empty()) GTEST_SKIP() << "no X server (Xvfb) available";
    const std::string id = std::to_string(83000 + getpid() % 1000);
    stub_ = sandbox_.MakeStub(sandbox_.CopySkin("skin", id), "product-setup",
                              releasetest::ReleaseStub());
  }

  test::StubSandbox sandbox_;
  fs::path stub_;
};

TEST_F(ReleaseStub, AProductStubMadeFromItReachesItsWindow) {
  const auto process = sandbox_.Start(stub_);
  EXPECT_FALSE(sandbox_.WaitForLogLine(test::kWindowReady, 60s).empty());
  process->Signal(SIGTERM);
  EXPECT_TRUE(process->WaitForExit(test::kShutdownLimit).has_value());
}

TEST_F(ReleaseStub, ItsCrashIsNamedFromTheReleaseDebugFile) {
  const auto process = sandbox_.Start(stub_, {}, {{"STUB_TEST_CRASH", "startup"}});
  ASSERT_TRUE(process->WaitForExit(60s).has_value());
  fs::path dump;
  for (const auto& entry : fs::directory_iterator(sandbox_.privateTmp())) {
    if (entry.path().extension() == ".dmp") dump = entry.path();
  }
  ASSERT_FALSE(dump.empty()) << "no dump in " << sandbox_.privateTmp();
  const test::CommandResult report =
      test::RunCommand({STUB_BUILD_DIR "/stubctl", "crash-report", dump.string(), "--binary",
                        releasetest::ReleaseStub().string()});
  ASSERT_EQ(report.exitCode, 0) << report.err;
  EXPECT_TRUE(std::regex_search(
      report.out, std::regex(R"(WriteThroughNullPointer[^\n]*/src/crash/test_crash\.cpp:[0-9]+)")))
      << report.out;
}

}  // namespace
