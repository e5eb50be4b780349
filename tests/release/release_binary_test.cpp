// What the release stub asks of the machine it starts on: only GTK 3 and
// what GTK itself needs, the C and C++ runtimes and OpenSSL 3, at C
// library versions no newer than 2.34; and how it ships: stripped, with its
// skin, its debug file kept by build id beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "fixtures/run_command.h"
#include "release_paths.h"

namespace {

namespace fs = std::filesystem;
using test::RunCommand;

std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

std::set<std::string> NeededLibraries(const fs::path& file) {
  static const std::regex kNeeded(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  return Matches(RunCommand({"readelf", "-d", "--wide", file.string()}).out, kNeeded);
}

// GTK and everything it loads, by the names its own dependencies carry.
std::set<std::string> GtkAndWhatItNeeds() {
  static const std::regex kLoaded(R"(^\s*(\S+\.so[.0-9]*) )", std::regex::multiline);
  std::set<std::string> libraries =
      Matches(RunCommand({"ldd", "/usr/lib/x86_64-linux-gnu/libgtk-3.so.0"}).out, kLoaded);
  libraries.insert("libgtk-3.so.0");
  return libraries;
}

// What the file needs that a stock desktop may lack.
std::set<std::string> BeyondAStockDesktop(const fs::path& file) {
  std::set<std::string> allowed = GtkAndWhatItNeeds();
  allowed.insert({"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1",
                  "ld-linux-x86-64.so.2", "libssl.so.3", "libcrypto.so.3"});
  std::set<std::string> beyond;
  for (const std::string& library : NeededLibraries(file)) {
    if (!allowed.contains(library)) beyond.insert(library);
  }
  return beyond;
}

std::string Joined(const std::set<std::string>& names) {
  std::ostringstream text;
  for (const std::string& name : names) text << name << ' ';
  return text.str();
}

std::string BuildId(const fs::path& file) {
  static const std::regex kBuildId("Build ID: ([0-9a-f]+)");
  const std::set<std::string> ids =
      Matches(RunCommand({"readelf", "-n", file.string()}).out, kBuildId);
  return ids.size() == 1 ? *ids.begin() : "";
}

TEST(ReleaseBinary, NeedsOnlyGtkTheRuntimesAndOpenSsl) {
  SKIP_WITHOUT_RELEASE_STUB();
  ASSERT_TRUE(NeededLibraries(releasetest::ReleaseStub()).contains("libgtk-3.so.0"));
  EXPECT_EQ(Joined(BeyondAStockDesktop(releasetest::ReleaseStub())), "");
  // The ordinary build's stub is what the check is for.
  const std::set<std::string> ordinary =
      BeyondAStockDesktop(fs::path(STUB_BUILD_DIR) / "installer-stub");
  EXPECT_TRUE(ordinary.contains("libcurl.so.4") && ordinary.contains("libzip.so.4"))
      << Joined(ordinary);
}

TEST(ReleaseBinary, NoSymbolNeedsACLibraryNewerThan2_34) {
  SKIP_WITHOUT_RELEASE_STUB();
  static const std::regex kGlibc(R"(Name: GLIBC_(2\.[0-9]+))");
  const std::set<std::string> versions = Matches(
      RunCommand({"readelf", "-V", "--wide", releasetest::ReleaseStub().string()}).out, kGlibc);
  ASSERT_FALSE(versions.empty());
  for (const std::string& version : versions) {
    EXPECT_LE(std::stoi(version.substr(2)), 34) << "GLIBC_" << version;
  }
}

TEST(ReleaseBinary, ShipsStrippedWithItsSkinAndItsDebugFileBesideIt) {
  SKIP_WITHOUT_RELEASE_STUB();
  const std::string sections =
      RunCommand({"readelf", "-S", "--wide", releasetest::ReleaseStub().string()}).out;
  EXPECT_NE(sections.find(".ZIPRES.138"), std::string::npos);
  EXPECT_EQ(sections.find(".symtab"), std::string::npos);
  EXPECT_EQ(sections.find(".debug_info"), std::string::npos);
  const std::string exported =
      RunCommand({"objdump", "-T", releasetest::ReleaseStub().string()}).out;
  for (const char* name : {"CreateExportObj", "DestroyExportObj", "NSISLog"}) {
    EXPECT_NE(exported.find(std::string(" ") + name + "\n"), std::string::npos) << name;
  }

  const std::string id = BuildId(releasetest::ReleaseStub());
  ASSERT_GT(id.size(), 2u);
  const fs::path debug =
      releasetest::ReleaseDir() / ".build-id" / id.substr(0, 2) / (id.substr(2) + ".debug");
  ASSERT_TRUE(fs::is_regular_file(debug)) << debug;
  EXPECT_EQ(BuildId(debug), id);
  EXPECT_NE(RunCommand({"readelf", "-S", "--wide", debug.string()}).out.find(".debug_info"),
            std::string::npos);
}

}  // namespace
