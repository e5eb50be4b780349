/*
 * Checks two template formatters. FormatNumberTemplate puts one double into a format that has at
 * most one floating-point directive plus literal %% escapes. FormatTextTemplate fills %s blanks,
 * in order, from a list of texts. Any other directive, an extra directive, or a lone % leaves the
 * whole format returned unchanged.
 */
#include "Common/number_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NumberTemplate, FormatsOneNumberAndPassesAnythingElseThrough) {
  struct Case {
    const wchar_t* format;
    double value;
    const wchar_t* expected;
  };
  // Each row is run by itself, and the format is printed on failure so the failing row can be
  // found.
  const Case cases[] = {
      {L"{c #1E6FD9}%0.f%%{/c} completed", 42, L"{c #1E6FD9}42%{/c} completed"},
      {L"%0.f%%", 0, L"0%"},
      {L"Space available : %.1fGB", 12.345, L"Space available : 12.3GB"},
      {L"[%-6.2f]", 1.5, L"[1.50  ]"},
      {L"100%%", 7, L"100%"},
      {L"no number", 7, L"no number"},
      // Directives that would read another argument type or a second one
      // stay as they are instead of reaching swprintf.
      {L"%s crashes", 7, L"%s crashes"},
      {L"%d%%", 7, L"%d%%"},
      {L"%n", 7, L"%n"},
      {L"%.1f of %.1f", 7, L"%.1f of %.1f"},
      {L"%999f", 7, L"%999f"},
      {L"%.999f", 7, L"%.999f"},
      {L"50%", 7, L"50%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumberTemplate(c.format, c.value), c.expected) << c.format;
  }
}

// 1e308 printed with %.99f gives 309 integer digits (a 1 and 308 more), one point and 99 decimals,
// so 409 characters; a width of 99 adds no padding, so the buffer must hold at least that.
TEST(NumberTemplate, TheWidestAllowedFormatOfAHugeNumberFits) {
  const std::wstring text = FormatNumberTemplate(L"%99.99f", 1e308);
  EXPECT_EQ(text.size(), 309u + 1u + 99u);
}

TEST(NumberTemplate, FillsTextsInOrderAndPassesAnythingElseThrough) {
  struct Case {
    const wchar_t* format;
    std::vector<std::wstring> texts;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"Space required : %s", {L"2.3M"}, L"Space required : 2.3M"},
      {L"attempt %s of %s", {L"3", L"12"}, L"attempt 3 of 12"},
      {L"%s/%s 100%%", {L"3", L"12"}, L"3/12 100%"},
      {L"no text", {L"3"}, L"no text"},
      // More blanks than texts, or another directive: left as it is.
      {L"%s of %s", {L"3"}, L"%s of %s"},
      {L"%s of %d", {L"3", L"12"}, L"%s of %d"},
      {L"50%", {L"3"}, L"50%"},
  };
  // With {"3"} for "%s of %s" the second blank has no text, so the whole format comes back as it
  // was, not half filled.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTextTemplate(c.format, c.texts), c.expected) << c.format;
  }
}

}  // namespace
