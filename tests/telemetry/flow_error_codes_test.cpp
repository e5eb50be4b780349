/*
 * Checks the error-code table and the two lookups that pick an error from a download round's
 * result or from the two verification checks. The first test walks kFlowErrors and requires each
 * entry's code to be a five-character "DL" string used once. It also requires each error to appear
 * once and FlowErrorCode to give back the entry's code. The other tests read codes through
 * FlowErrorCode as well, so they see the mapping through that same table.
 */
#include "telemetry/flow_error_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "telemetry/flow_failure_reports.h"

namespace {

using telemetry::FlowError;
using telemetry::FlowErrorCode;
using telemetry::FlowErrorOfDownloadResult;
using telemetry::kFlowErrors;

TEST(FlowErrorCodes, TheTableHoldsEachCodeOnceAndNoneOfTheUnusedNumbers) {
  std::set<std::string_view> codes;
  std::set<FlowError> errors;
  for (const telemetry::FlowErrorEntry& entry : kFlowErrors) {
    EXPECT_EQ(entry.code.size(), 5u) << entry.code;
    EXPECT_TRUE(entry.code.starts_with("DL")) << entry.code;
    // set::insert reports false in .second for a repeat, so a duplicated code or error fails with
    // that entry's code in the message.
    EXPECT_TRUE(codes.insert(entry.code).second) << entry.code;
    EXPECT_TRUE(errors.insert(entry.error).second) << entry.code;
    EXPECT_EQ(FlowErrorCode(entry.error), entry.code);
  }
  // DL002 through DL031 span 30 numbers, and seven of the unused ones fall in that range (DL001
  // lies below it). That leaves exactly 23, so with the first and last checked below the table has
  // no other gaps.
  EXPECT_EQ(codes.size(), 23u);
  for (const char* unused :
       {"DL001", "DL004", "DL005", "DL006", "DL007", "DL018", "DL020", "DL021"}) {
    EXPECT_EQ(codes.count(unused), 0u) << unused;
  }
  EXPECT_EQ(*codes.begin(), "DL002");
  EXPECT_EQ(*codes.rbegin(), "DL031");
}

TEST(FlowErrorCodes, DownloadRoundResultsMapOntoTheirCodes) {
  struct Case {
    int result;
    const char* code;
  };
  // Result 14 and each unlisted value tried here (0, 2, 16, -1 and 1000) land on DL017, so unknown
  // results share a code instead of having none.
  const Case cases[] = {
      {9, "DL010"}, {10, "DL011"}, {6, "DL012"},  {13, "DL022"}, {7, "DL027"},
      {8, "DL028"}, {11, "DL029"}, {12, "DL030"}, {15, "DL031"}, {14, "DL017"},
      {17, "DL008"}, {0, "DL017"}, {-1, "DL017"}, {2, "DL017"}, {16, "DL017"}, {1000, "DL017"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlowErrorCode(FlowErrorOfDownloadResult(c.result)), c.code) << c.result;
  }
}

TEST(FlowErrorCodes, VerificationResultsGiveOneCodeUnlessBothPassed) {
  struct Case {
    bool md5Passed;
    bool signaturePassed;
    const char* code;  // nullptr: nothing to report
  };
  const Case cases[] = {
      {true, true, nullptr},
      {false, true, "DL013"},
      {true, false, "DL014"},
      {false, false, "DL015"},
  };
  for (const Case& c : cases) {
    const std::optional<FlowError> error =
        telemetry::VerificationError(c.md5Passed, c.signaturePassed);
    // Only both checks passing yields no error; each single failure and the double failure get
    // codes of their own.
    if (!c.code) {
      EXPECT_FALSE(error);
      continue;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(FlowErrorCode(*error), c.code);
  }
}

}  // namespace
