// When the progress page is told that no byte arrives, and when that it
// flows again: a few seconds without a byte, across the rounds.
#include "Common/download_stall_watch.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Report = DownloadStallWatch::Report;

constexpr std::uint64_t kNoticeMs = 5000;

// One step of a download at `tick`: a round begins (round > 0), or the
// round reports `downloaded`; what the watch says then, and whether a byte
// has arrived by then.
struct Step {
  std::uint64_t tick;
  int round;  // 0: a progress report
  std::int64_t downloaded;
  std::optional<Report> said;
  bool arrived;
};

struct StallCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class StallWatch : public testing::TestWithParam<StallCase> {};

TEST_P(StallWatch, TellsOnlyWhatChanges) {
  DownloadStallWatch watch(kNoticeMs);
  watch.Start(1000);
  int n = 0;
  for (const Step& step : GetParam().steps) {
    const std::optional<Report> said = step.round > 0 ? watch.BeginRound(step.round, step.tick)
                                                      : watch.Observe(step.downloaded, step.tick);
    ++n;
    EXPECT_EQ(said, step.said) << "step " << n;
    EXPECT_EQ(watch.BytesArrived(), step.arrived) << "step " << n;
  }
}

// A round's first reports give nothing (0), then what its tasks hold before
// any byte (one per task, or what earlier rounds fetched).
INSTANTIATE_TEST_SUITE_P(
    Downloads, StallWatch,
    testing::Values(
        StallCase{"BytesFlowNothingToSay",
                  {{1000, 1, 0, {}, false},
                   {1020, 0, 0, {}, false},
                   {1040, 0, 6, {}, false},
                   {2000, 0, 100, {}, true},
                   {7000, 0, 200, {}, true},
                   {12000, 0, 300, {}, true}}},
        StallCase{"FiveSecondsWithoutAByteThenBytesAgain",
                  {{1000, 1, 0, {}, false},
                   {1020, 0, 6, {}, false},
                   {2000, 0, 100, {}, true},
                   {6999, 0, 100, {}, true},
                   {7000, 0, 100, Report{1, 2000}, true},
                   {7020, 0, 100, {}, true},
                   {9000, 0, 150, Report{0, 0}, true},
                   {9020, 0, 150, {}, true}}},
        // The stall goes on across rounds, from the last byte, and every new
        // round is told; a round starting over from its task file is no byte.
        StallCase{"StallAcrossRounds",
                  {{1000, 1, 0, {}, false},
                   {1020, 0, 6, {}, false},
                   {3000, 0, 500, {}, true},
                   {8000, 0, 500, Report{1, 3000}, true},
                   {63000, 0, 500, {}, true},
                   {63100, 2, 0, Report{2, 3000}, true},
                   {63120, 0, 0, {}, true},
                   {63140, 0, 500, {}, true},
                   {70000, 3, 0, Report{3, 3000}, true},
                   {70100, 0, 501, Report{0, 0}, true}}},
        // A server that never sends a byte: told from the download's start.
        StallCase{"NoByteEver",
                  {{1000, 1, 0, {}, false},
                   {1020, 0, 6, {}, false},
                   {5999, 0, 6, {}, false},
                   {6000, 0, 6, Report{1, 1000}, false},
                   {6100, 2, 0, Report{2, 1000}, false}}},
        // Resumed: what the task file holds is no byte of this attempt.
        StallCase{"ResumedDownload",
                  {{1000, 1, 0, {}, false},
                   {1020, 0, 20000, {}, false},
                   {6020, 0, 20000, Report{1, 1000}, false},
                   {6040, 0, 20001, Report{0, 0}, true}}}),
    [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

}  // namespace
