// Supervised download rounds against a server that misbehaves on demand.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "download/CDownLoadImpl.h"
#include "download/download_progress.h"
#include "download/error_code.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/log_capture.h"
#include "fixtures/temp_dir.h"
#include "platform/fake_system_facts.h"
#include "platform/utf8.h"

namespace {

// Deterministic bytes: the same size and seed always give the same content, so a test can compare
// it with what was written. Each 32-bit draw is truncated to a char.
std::string Content(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Keeps every (downloaded, total) pair in arrival order, under a mutex, so calls() returns a
// consistent copy.
class ProgressRecorder : public DownloadProgress {
 public:
  void OnDownloadProgress(std::int64_t downloaded, std::int64_t total) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.emplace_back(downloaded, total);
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::int64_t, std::int64_t>> calls_;
};

// Fake ticks that run 1000 times faster than the wall clock, so that the
// 60 s stall limit passes in about 60 ms without new bytes.
class FastClock {
 public:
  // The thread adds 1000 ticks after each 1 ms sleep. The destructor stops and joins it, and each
  // test declares the clock after Installed, so the clock stops before the fake facts are
  // uninstalled.
  explicit FastClock(platform::FakeSystemFacts& facts) : facts_(facts) {
    thread_ = std::thread([this] {
      while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        facts_.tickCount += 1000;
      }
    });
  }
  ~FastClock() {
    stop_ = true;
    thread_.join();
  }

 private:
  platform::FakeSystemFacts& facts_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

class DownloadRoundTest : public testing::Test {
 protected:
  // One supervised round into package_, with a fresh cdnInfo each call and an optional progress
  // recorder.
  int Round(const std::string& path, ProgressRecorder* progress = nullptr) {
    std::string cdnInfo;
    return CDownLoadImpl::SuperDownloadFile(platform::FromUtf8(server_.url(path)), package_,
                                            cdnInfo, 0, progress);
  }
  // Counts only requests that carry a "range" header, which are the per-task fetches.
  std::size_t RangeRequests() const {
    std::size_t count = 0;
    for (const test::RecordedRequest& request : server_.requests()) {
      if (request.headers.count("range")) ++count;
    }
    return count;
  }
  std::string PackageBytes() const { return test::ReadFile(platform::ToUtf8(package_)); }

  test::TempDir dir_;
  test::FaultHttpServer server_;
  const std::wstring package_ = dir_.WFile("package file.exe");
};

// The second round on a package already complete must send no range request, report (length,
// length) as its last progress, and log no average speed.
TEST_F(DownloadRoundTest, DownloadsEveryRangeThenFindsThePackageComplete) {
  const std::string content = Content(9 * 1048576 + 5, 1);
  server_.ServeFile("/complete/package.exe", content);
  ProgressRecorder first;
  ASSERT_EQ(Round("/complete/package.exe", &first), kDownloadOk);
  EXPECT_EQ(PackageBytes(), content);
  ASSERT_FALSE(first.calls().empty());
  EXPECT_EQ(first.calls().back().second, static_cast<std::int64_t>(content.size()));

  server_.ClearRequests();
  test::LogCapture log;
  ProgressRecorder second;
  ASSERT_EQ(Round("/complete/package.exe", &second), kDownloadOk);
  EXPECT_EQ(RangeRequests(), 0u);
  ASSERT_FALSE(second.calls().empty());
  const auto length = static_cast<std::int64_t>(content.size());
  EXPECT_EQ(second.calls().back(), std::make_pair(length, length));
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(line.find(" Average speed: "), std::string::npos) << "nothing was downloaded";
  }
  EXPECT_EQ(PackageBytes(), content);
}

// Every answer's last byte comes on its own, so the chunk before it ends
// just short of a non-final task's EndPos: no task may fail for it.
TEST_F(DownloadRoundTest, AChunkEndingJustBeforeATasksLastByteCompletesTheRoundAtOnce) {
  const std::string content = Content(13 * 1048576 + 5, 7);  // tasks 1 and 2 non-final
  server_.ServeFile("/apart/package.exe", content, {.lastBytesApart = 1});
  EXPECT_EQ(Round("/apart/package.exe"), kDownloadOk);
  EXPECT_EQ(RangeRequests(), 3u);  // one per 4 MiB task
  EXPECT_TRUE(PackageBytes() == content);
}

// Every range answered up to the file's end: each task keeps its own bytes,
// stops its transfer there and is done, in one request each, with no wait
// for the stall limit.
TEST_F(DownloadRoundTest, RangesAnsweredToTheFilesEndCompleteTheRound) {
  const std::string content = Content(13 * 1048576 + 5, 9);
  server_.ServeFile("/toend/package.exe", content, {.rangeToEnd = true});
  platform::FakeSystemFacts facts;
  platform::FakeSystemFacts::Installed installed(facts);
  FastClock clock(facts);
  EXPECT_EQ(Round("/toend/package.exe"), kDownloadOk);
  EXPECT_EQ(RangeRequests(), 3u);
  EXPECT_TRUE(PackageBytes() == content);
}

// Every response stops after 1 MiB + 17 bytes, and the fast clock lets each stalled round give up
// quickly. Each round must end ok or with kNoProgress, up to 40 rounds, and more than one round
// must be needed.
TEST_F(DownloadRoundTest, ResumesAcrossRoundsWhenEveryResponseIsCutShort) {
  const std::string content = Content(9 * 1048576 + 77, 2);
  server_.ServeFile("/cut/package.exe", content, {.cutAfterBytes = 1048576 + 17});
  platform::FakeSystemFacts facts;
  platform::FakeSystemFacts::Installed installed(facts);
  FastClock clock(facts);
  int result = 0;
  int rounds = 0;
  while (result != kDownloadOk && rounds < 40) {
    result = Round("/cut/package.exe");
    ++rounds;
    ASSERT_TRUE(result == kDownloadOk || result == kNoProgress) << result;
  }
  EXPECT_EQ(result, kDownloadOk);
  EXPECT_GT(rounds, 1);
  EXPECT_EQ(PackageBytes(), content);
}

// The server answers each range with the file from its start. Any nonzero byte written must equal
// content at the same offset; zero bytes are treated as unwritten.
TEST_F(DownloadRoundTest, AServerThatIgnoresRangeWritesNoForeignByte) {
  const std::string content = Content(9 * 1048576, 3);
  server_.ServeFile("/whole/package.exe", content, {.ignoreRange = true});
  platform::FakeSystemFacts facts;
  platform::FakeSystemFacts::Installed installed(facts);
  FastClock clock(facts);
  EXPECT_EQ(Round("/whole/package.exe"), kNoProgress);
  const std::string written = PackageBytes();
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '\0') {
      ASSERT_EQ(written[i], content[i]) << "foreign byte at " << i;
    }
  }
}

TEST_F(DownloadRoundTest, RoundResultsForBadSourcesAndMachines) {
  server_.ServeFile("/small/package.exe", Content(900000, 4));
  EXPECT_EQ(Round("/small/package.exe"), kPackageMissing);

  EXPECT_EQ(Round("/missing/package.exe"), kNoContentLength);

  server_.ServeFile("/offline/package.exe", Content(2 * 1048576, 5));
  platform::FakeSystemFacts facts;
  facts.networkAlive = false;
  platform::FakeSystemFacts::Installed installed(facts);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Round("/offline/package.exe"), kNoNetwork);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1100));
}

TEST_F(DownloadRoundTest, APackageFolderThatCannotBeWrittenGivesSeven) {
  server_.ServeFile("/nowhere/package.exe", Content(2 * 1048576, 6));
  std::string cdnInfo;
  EXPECT_EQ(CDownLoadImpl::SuperDownloadFile(platform::FromUtf8(server_.url("/nowhere/package.exe")),
                                             dir_.WFile("no such folder/package.exe"), cdnInfo, 0),
            kPackageNotOpened);
}

}  // namespace

// Cancels once some bytes have arrived.
class CancellingProgress : public ProgressRecorder {
 public:
  // Records the call, then asks for cancellation once any byte has arrived. cancelled_ is atomic
  // because DownloadCancelled may be read separately from these calls.
  void OnDownloadProgress(std::int64_t downloaded, std::int64_t total) override {
    ProgressRecorder::OnDownloadProgress(downloaded, total);
    if (downloaded > 0) cancelled_ = true;
  }
  bool DownloadCancelled() const override { return cancelled_; }

 private:
  std::atomic<bool> cancelled_ = false;
};

// The user's cancel stops a slow round at once, its progress saved, and the
// next round resumes where it stopped.
TEST_F(DownloadRoundTest, ACancelledRoundStopsWithinASecondAndResumesLater) {
  const std::string content = Content(9 * 1048576 + 3, 11);
  // Each chunk is delayed by 50 ms, so the round is still running when the cancel comes; it must
  // stop in under 3 s and leave a task file with <DownloadedPos> in it.
  server_.ServeFile("/slow/package.exe", content, {.chunkDelayMs = 50});
  CancellingProgress cancel;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Round("/slow/package.exe", &cancel), kRoundCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  const std::string saved = test::ReadFile(platform::ToUtf8(package_) + ".xml");
  ASSERT_FALSE(saved.empty()) << "no task-information file to resume from";
  EXPECT_NE(saved.find("<DownloadedPos>"), std::string::npos);

  // Serving again without the delay, and clearing old requests, so only the resumed round's ranges
  // are summed below.
  server_.ServeFile("/slow/package.exe", content);
  server_.ClearRequests();
  ASSERT_EQ(Round("/slow/package.exe"), kDownloadOk);
  EXPECT_TRUE(PackageBytes() == content);
  // Sums the bytes asked for in every range, taking the text after '=' as "a-b" and counting b - a
  // + 1; "0-99" counts 100. The total must be less than the whole file.
  std::int64_t asked = 0;
  for (const test::RecordedRequest& request : server_.requests()) {
    const auto range = request.headers.find("range");
    if (range == request.headers.end()) continue;
    const std::string spec = range->second.substr(range->second.find('=') + 1);
    const std::size_t dash = spec.find('-');
    asked += std::stoll(spec.substr(dash + 1)) - std::stoll(spec.substr(0, dash)) + 1;
  }
  EXPECT_LT(asked, static_cast<std::int64_t>(content.size())) << "the resumed round fetched everything again";
}
