// Texts from servers: as they go into the log, and as file names.
#include <gtest/gtest.h>

#include "net/log_text.h"
#include "system/file_name_rules.h"

namespace {

TEST(ForLog, EscapesEveryControlCharacterAndNothingElse) {
  struct Case {
    std::string text;
    std::string logged;
  };
  // Each pair is input and its logged form: control bytes become \r, \n, \t or \xNN, while
  // multi-byte UTF-8 and a literal backslash pass unchanged; the NUL case is built with length 7,
  // since a plain literal would end at the NUL.
  const Case cases[] = {
      {"Brisko 2.0 \xE7\xAE\x80\xE4\xBD\x93 C:\\x", "Brisko 2.0 \xE7\xAE\x80\xE4\xBD\x93 C:\\x"},
      {"a\r\nb", "a\\r\\nb"},
      {"tab\there", "tab\\there"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[2J\x7f\x1f", "\\x1b[2J\\x7f\\x1f"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ForLog(c.text), c.logged) << c.logged;
  // The wide overload escapes the same way and yields a narrow string.
  EXPECT_EQ(ForLog(std::wstring(L"name\nforged")), "name\\nforged");
}

TEST(FileNameRules, ANameStaysInItsFolder) {
  // Dots inside a name and a backslash are allowed; a '/', an empty name, "." and ".." are not.
  for (const wchar_t* name : {L"brisko", L"Brisko.exe", L"...", L"a..b", L"with space", L"..\\x"}) {
    EXPECT_TRUE(IsPlainFileName(name)) << name;
  }
  for (const wchar_t* name :
       {L"", L".", L"..", L"../brisko", L"bin/brisko", L"/usr/bin/xterm", L"x/"}) {
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  }
  // An embedded NUL, given with its length of 3, is refused too.
  EXPECT_FALSE(IsPlainFileName(std::wstring(L"a\0b", 3)));

  // A part may be empty or all dots; it fails when it holds a '/'.
  for (const wchar_t* part : {L"", L"1.0.0.0", L"..", L"."}) {
    EXPECT_TRUE(IsFileNamePart(part)) << part;
  }
  for (const wchar_t* part : {L"1.0/..", L"/", L"../../x"}) {
    EXPECT_FALSE(IsFileNamePart(part)) << part;
  }
}

}  // namespace
