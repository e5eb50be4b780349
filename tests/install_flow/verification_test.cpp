// The install flow's package checks: MD5 and embedded signature, the marker
// file that lets a verified package be kept, and the configuration from the
// embedded file.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "hash/md5.h"
#include "install_flow/install_flow_fixture.h"

namespace fs = std::filesystem;

namespace flowtest {
namespace {

// The signed bytes changed after signing: the signature no longer matches.
std::string Tampered(std::string package) {
  package[package.size() / 2] ^= 1;
  return package;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

constexpr char kWrongMd5[] = "0123456789abcdef0123456789abcdef";

struct VerifyCase {
  const char* name;
  bool md5Matches;
  bool signatureValid;
  const char* code;
  const char* exceptionCode;
};

void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class Verification : public InstallFlowTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(Verification, ReportsOneCodeAndStopsOnlyForABadSignature) {
  const VerifyCase& c = GetParam();
  const std::string installer = Installer();
  ServePackage(c.signatureValid ? installer : Tampered(installer));
  if (!c.md5Matches) answer_["Md5"] = kWrongMd5;
  Open();
  ASSERT_TRUE(Start());
  if (c.signatureValid) {
    // An MD5 mismatch alone does not stop the attempt.
    ASSERT_TRUE(PumpUntil([&] { return window_.installerDone(); }));
    EXPECT_TRUE(fs::exists(ArgsFile()));
    EXPECT_EQ(MessageNumbers(), (std::vector<unsigned>{WM_DOWNLOAD_COMPLETE, WM_INSTALL_STARTED}));
    EXPECT_TRUE(boxes_.empty());
  } else {
    ASSERT_TRUE(PumpUntilReceived(WM_VERIFY_FAILED));
    window_.WaitForAllThreadExit();
    EXPECT_FALSE(fs::exists(ArgsFile())) << "the installer of a package with a bad signature ran";
    EXPECT_EQ(boxes_, std::vector<EnumMsgType>{MsgMD5Fail});
    // The box's answer makes the window delete the package.
    EXPECT_TRUE(PumpUntil([&] { return !fs::exists(PackageFile()); }));
    EXPECT_EQ(MessageNumbers(),
              (std::vector<unsigned>{WM_DOWNLOAD_COMPLETE, WM_VERIFY_FAILED, WM_DELETE_PACKAGE}));
  }
  EXPECT_EQ(window_.md5PhaseDone(), 1);
  FlushEvents();
  EXPECT_EQ(FlowErrorCounts(), (std::map<std::string, std::size_t>{{c.code, 1}}));
  EXPECT_EQ(ErrorReports(), std::vector<std::string>{ExpectedReport(c.exceptionCode)});
  EXPECT_EQ(LogLinesStartingWith(" Send error report2, response is received, return ").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Verification,
    ::testing::Values(VerifyCase{"Md5Mismatch", false, true, "DL013", "MD5_Check_Fail_Cfg1"},
                      VerifyCase{"BadSignature", true, false, "DL014", "Hash_Check_Fail_Cfg1"},
                      VerifyCase{"Md5MismatchAndBadSignature", false, false, "DL015",
                                 "MD5_Hash_Check_Fail_Cfg1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A complete package from an earlier attempt, with its task file and a
// marker "<version>###<md5>".
struct MarkerCase {
  const char* name;
  bool upperMarker;      // the marker's MD5 in upper case
  bool upperConfigured;  // the answer's MD5 in upper case
  bool kept;
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class Marker : public InstallFlowTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(Marker, KeepsAVerifiedPackageOnlyWhenTheConfiguredMd5Matches) {
  const MarkerCase& c = GetParam();
  const std::string package = Installer();
  ServePackage(package);
  const std::string md5 = hash::Md5Hex(package);
  if (c.upperConfigured) answer_["Md5"] = Upper(md5);
  Open();
  ASSERT_TRUE(DownloadEarlier());
  test::WriteFile(PackageFile().string() + ".db",
                  std::string(kVersion) + "###" + (c.upperMarker ? Upper(md5) : md5) + "\r\n");
  server_.ClearRequests();

  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([&] { return window_.installerDone(); }));
  EXPECT_TRUE(fs::exists(ArgsFile()));
  if (c.kept) {
    EXPECT_EQ(RangeRequests(), 0u) << "the kept package was downloaded again";
  } else {
    EXPECT_GT(RangeRequests(), 0u);
  }
  FlushEvents();
  // A configured MD5 in upper case never matches the file's digest.
  EXPECT_EQ(FlowErrors("DL013"), c.upperConfigured ? 1u : 0u);
  // The check writes the marker afresh, in lower case.
  EXPECT_EQ(test::ReadFile(PackageFile().string() + ".db"), std::string(kVersion) + "###" + md5);
}

INSTANTIATE_TEST_SUITE_P(Cases, Marker,
                         ::testing::Values(MarkerCase{"UpperCaseMarkerMatches", true, false, true},
                                           MarkerCase{"UpperCaseConfigurationNeverMatches", false,
                                                      true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the update server's answer the embedded configuration is used:
// the package and its task file are cleared first and the MD5 is not
// checked, but the signature still is.
class EmbeddedConfiguration : public InstallFlowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EmbeddedConfiguration, ClearsEarlierFilesAndChecksOnlyTheSignature) {
  const bool signatureValid = GetParam();
  const std::string installer = Installer();
  ServePackage(signatureValid ? installer : Tampered(installer));
  answer_.clear();
  labels_["Download_url"] = labels_["Extra_download_url"] = PackageUrl();
  Open();
  ASSERT_EQ(window_.configure()->loadState, 1);
  // Leftovers of an earlier attempt that a resume would trust: a complete
  // task file over bytes that are no package.
  ASSERT_TRUE(DownloadEarlier());
  test::WriteFile(PackageFile(), std::string(installer.size(), 'j'));
  server_.ClearRequests();

  ASSERT_TRUE(Start());
  const unsigned last = signatureValid ? WM_INSTALL_STARTED : WM_VERIFY_FAILED;
  ASSERT_TRUE(PumpUntilReceived(last));
  EXPECT_EQ(window_.configure()->loadSource, 2);
  EXPECT_TRUE(Logged(" Configure Load From File, clearAppData Before Download! "));
  EXPECT_GT(RangeRequests(), 0u);
  EXPECT_FALSE(fs::exists(PackageFile().string() + ".db")) << "the MD5 was checked";
  FlushEvents();
  if (signatureValid) {
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(ArgsFile()); }));
    EXPECT_TRUE(FlowErrorCounts().empty());
    EXPECT_TRUE(ErrorReports().empty());
  } else {
    EXPECT_EQ(FlowErrorCounts(), (std::map<std::string, std::size_t>{{"DL014", 1}}));
    EXPECT_EQ(ErrorReports(), std::vector<std::string>{ExpectedReport("Hash_Check_Fail_Cfg2")});
  }
}

// The background query got no answer, the flow's own query gets it: the
// configuration is the update server's, and the MD5 is checked.
TEST_F(Verification, TheFlowAsksAgainWhenTheAnswerHadNotArrived) {
  const std::string package = Installer();
  ServePackage(package);
  queriesRefused_ = 1;
  Open();
  ASSERT_EQ(window_.configure()->loadState, 1);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([&] { return window_.installerDone(); }));
  EXPECT_EQ(window_.configure()->loadSource, 1);
  EXPECT_EQ(test::ReadFile(PackageFile().string() + ".db"),
            std::string(kVersion) + "###" + hash::Md5Hex(package));
  EXPECT_FALSE(Logged(" Configure Load From File, clearAppData Before Download! "));
  EXPECT_TRUE(fs::exists(ArgsFile()));
}

INSTANTIATE_TEST_SUITE_P(Signatures, EmbeddedConfiguration, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Valid" : "Bad"; });

}  // namespace
}  // namespace flowtest
