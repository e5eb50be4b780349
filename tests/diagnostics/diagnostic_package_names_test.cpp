// Where a diagnostic package's files lie and what the upload is called.
#include "Common/diagnostic_package_names.h"

#include <gtest/gtest.h>

namespace {

constexpr wchar_t kTemp[] = L"/tmp/u/";
constexpr wchar_t kStamp[] = L"20261211093000123";

TEST(DiagnosticPackageNames, AllLieInTheWorkDirectoryOfTheDownloadUrl) {
  const DiagnosticPackageNames names =
      MakeDiagnosticPackageNames(kTemp, L"https://dl.example.com/files/brisko_setup.exe",
                                 L"brisko_setup_20261211090000000.log", kStamp);
  // The package name is the URL's last segment up to its first dot: brisko_setup.exe gives
  // brisko_setup.
  EXPECT_EQ(names.workDirectory, L"/tmp/u/brisko_setup/");
  EXPECT_EQ(names.log, L"/tmp/u/brisko_setup/brisko_setup_20261211090000000.log");
  // The copy appends "_copy.log" to the full log name and the dump appends ".dmp". The archive is
  // named only by the stamp.
  EXPECT_EQ(names.logCopy, L"/tmp/u/brisko_setup/brisko_setup_20261211090000000.log_copy.log");
  EXPECT_EQ(names.dump, L"/tmp/u/brisko_setup/brisko_setup_20261211090000000.log.dmp");
  EXPECT_EQ(names.archive, L"/tmp/u/brisko_setup/20261211093000123.zip");
  // The log name up to its last '_' ("brisko_setup_") is followed by the stamp and ".zip".
  EXPECT_EQ(names.uploadName, L"brisko_setup_20261211093000123.zip");
}

// The package name runs from the URL's last '/' to the first '.' after it;
// without one the names are relative.
TEST(DiagnosticPackageNames, WorkDirectoryFollowsThePackageName) {
  const struct {
    const wchar_t* url;
    const wchar_t* workDirectory;
  } cases[] = {
      {L"http://h/a/brisko_setup.1.2.exe", L"/tmp/u/brisko_setup/"},
      {L"http://h/a.b/setup", L""},
      {L"http://h/a/.exe", L""},
      {L"", L""},
      {L"no-slash.exe", L""},
  };
  for (const auto& c : cases) {
    const DiagnosticPackageNames names =
        MakeDiagnosticPackageNames(kTemp, c.url, L"x_1.log", kStamp);
    EXPECT_EQ(names.workDirectory, c.workDirectory) << c.url;
    // With an empty work directory, the log is just its bare name.
    EXPECT_EQ(names.log, std::wstring(c.workDirectory) + L"x_1.log") << c.url;
    EXPECT_EQ(names.archive, std::wstring(c.workDirectory) + kStamp + L".zip") << c.url;
  }
}

// The upload name keeps the log name up to its last '_'.
TEST(DiagnosticPackageNames, UploadNameKeepsTheLogNameUpToItsLastUnderscore) {
  const struct {
    const wchar_t* logName;
    const wchar_t* uploadName;
  } cases[] = {
      {L"brisko_setup_20261211090000000.log", L"brisko_setup_20261211093000123.zip"},
      {L"a_b_c.log", L"a_b_20261211093000123.zip"},
      {L"_.log", L"_20261211093000123.zip"},
      {L"setup.log", L""},
      {L"日本語_1.log", L"日本語_20261211093000123.zip"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeDiagnosticPackageNames(kTemp, L"http://h/p.exe", c.logName, kStamp).uploadName,
              c.uploadName)
        << c.logName;
  }
}

TEST(DiagnosticPackageNames, OnlyNamesThatStayInTheWorkDirectoryAreFileNames) {
  // Leading, doubled and trailing dots pass as long as the name is not exactly "." or "..".
  for (const wchar_t* name : {L"brisko_setup_1.log", L"a b.log", L"..log", L"x..", L".hidden"}) {
    EXPECT_TRUE(IsWorkDirectoryFileName(name)) << name;
  }
  // Any '/', any empty name, and "." or ".." alone are rejected.
  for (const wchar_t* name : {L"", L".", L"..", L"../x.log", L"a/b.log", L"/etc/passwd", L"x/"}) {
    EXPECT_FALSE(IsWorkDirectoryFileName(name)) << name;
  }
}

}  // namespace
