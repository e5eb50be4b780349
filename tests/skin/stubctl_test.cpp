// stubctl pack-skin and make-stub, run as the maker runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/run_command.h"
#include "fixtures/temp_dir.h"
#include "fixtures/zip_bytes.h"
#include "platform/executable_resource.h"
#include "platform/utf8.h"
#include "skin_paths.h"
#include "zip_contents.h"

namespace fs = std::filesystem;

namespace skintest {
namespace {

using test::CommandResult;
using test::RunCommand;

// Name of the ELF section that make-stub fills with the skin package and that EmbeddedSkin reads
// back.
constexpr const char* kSection = ".ZIPRES.138";

// Runs the stubctl program with args, its path prepended as argument zero.
CommandResult Stubctl(std::vector<std::string> args) {
  args.insert(args.begin(), StubctlProgram().string());
  return RunCommand(args);
}

// The skin package embedded in stub as raw bytes, or nullopt when ReadElfSection gives nothing for
// the section.
std::optional<std::string> EmbeddedSkin(const fs::path& stub) {
  const auto bytes = platform::ReadElfSection(platform::FromUtf8(stub.string()), kSection);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// The section-header lines readelf prints for the skin section.
std::vector<std::string> SkinSectionHeaders(const fs::path& stub) {
  // -S lists section headers and -W keeps each on one line, so a header can be matched and split
  // into fields.
  const CommandResult listing = RunCommand({"readelf", "-SW", stub.string()});
  std::vector<std::string> lines;
  std::istringstream in(listing.out);
  for (std::string line; std::getline(in, line);) {
    // The trailing space keeps a longer section name that merely starts with kSection from
    // matching.
    if (line.find(std::string(kSection) + " ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Names of the folder's direct entries only, sorted by the set, so two listings compare equal
// regardless of iteration order.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class StubctlTest : public ::testing::Test {
 protected:
  // A skin folder with the cases the packer must get right: nested files,
  // an empty folder, and links inside and out of the folder.
  fs::path MakeSkinFolder() const {
    const fs::path skin = dir_.path() / "skin";
    dir_.Write("skin/configure/configure.xml", "<VerticalLayout/>");
    dir_.Write("skin/InstallMainWnd.xml", "<Window size=\"650,560\"/>");
    // Binary content with an embedded NUL, written with an explicit length of 7 so the string is
    // not cut at the NUL.
    dir_.Write("skin/skin/b.png", std::string("\x89PNG\0\x01\x02", 7));
    dir_.Write("skin/language/language_english.xml", "<VerticalLayout/>");
    // An empty folder, which must leave no entry in the package.
    fs::create_directories(skin / "empty");
    dir_.Write("secret.txt", "outside the skin");
    // There are three links. The link to a file inside the skin is packed under the link's name
    // with the target's bytes. The link to a file outside is skipped with a message. The contents
    // of the linked folder do not appear in kPackedNames.
    fs::create_symlink(skin / "InstallMainWnd.xml", skin / "linked.xml");
    fs::create_symlink(dir_.path() / "secret.txt", skin / "outside.txt");
    fs::create_symlink(skin / "skin", skin / "linked_folder");
    return skin;
  }

  // Writes a ZIP of the given name and content pairs into the temporary folder and returns its
  // path.
  fs::path WriteZip(const std::string& name, const std::map<std::string, std::string>& entries) {
    const std::vector<unsigned char> bytes = test::MakeZip(entries);
    return dir_.Write(name, std::string(bytes.begin(), bytes.end()));
  }

  test::TempDir dir_;
};

// Entry names in byte order, e.g. "InstallMainWnd.xml" before "configure/configure.xml" since 'I'
// sorts below 'c'; no folder entries, no outside.txt, nothing under linked_folder.
const std::vector<std::string> kPackedNames{
    "InstallMainWnd.xml", "configure/configure.xml", "language/language_english.xml",
    "linked.xml", "skin/b.png"};

TEST_F(StubctlTest, PackSkinStoresRelativeFilesInOrderWithoutFoldersOrOutsideLinks) {
  const fs::path skin = MakeSkinFolder();
  const fs::path zip = dir_.path() / "skin.zip";
  const CommandResult result = Stubctl({"pack-skin", skin.string(), zip.string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The skipped outside link is named on stderr while the command still succeeds.
  EXPECT_NE(result.err.find("outside.txt"), std::string::npos) << result.err;

  const auto entries = ReadZipFile(zip);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(Names(*entries), kPackedNames);
  EXPECT_EQ(entries->at(0).content, "<Window size=\"650,560\"/>");
  // Entry 3 is linked.xml, stored with the content of the InstallMainWnd.xml it points to.
  EXPECT_EQ(entries->at(3).content, entries->at(0).content);
  EXPECT_EQ(entries->at(4).content, std::string("\x89PNG\0\x01\x02", 7));
}

TEST_F(StubctlTest, PackSkinDoesNotPackItsOwnOutput) {
  const fs::path skin = MakeSkinFolder();
  // The package is written inside the folder being packed; the second run finds the first run's
  // skin.zip there and must not include it.
  const fs::path zip = skin / "skin.zip";
  for (int run = 0; run < 2; ++run) {
    const CommandResult result = Stubctl({"pack-skin", skin.string(), zip.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  const auto entries = ReadZipFile(zip);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(Names(*entries), kPackedNames);
}

TEST_F(StubctlTest, MakeStubFromAFolderEmbedsItsPackageInARunnableCopy) {
  const fs::path skin = MakeSkinFolder();
  const fs::path stub = dir_.path() / "stub";
  const CommandResult result = Stubctl({"make-stub", TinyElf().string(), skin.string(),
                                        stub.string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const std::optional<std::string> embedded = EmbeddedSkin(stub);
  ASSERT_TRUE(embedded.has_value());
  const auto entries = ReadZip(*embedded);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(Names(*entries), kPackedNames);

  struct stat info {};
  ASSERT_EQ(::stat(stub.c_str(), &info), 0);
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // Adding the section must not stop the program from starting.
  EXPECT_EQ(RunCommand({stub.string()}).exitCode, 42) << "the stub no longer runs";
  // The temporary package and stub are gone; the generic binary is untouched.
  EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"secret.txt", "skin", "stub"}));
  // make-stub writes a new file and leaves its input binary without the section.
  EXPECT_FALSE(EmbeddedSkin(TinyElf()).has_value());
}

TEST_F(StubctlTest, MakeStubSectionIsNotLoaded) {
  const fs::path zip = WriteZip("skin.zip", {{"configure/configure.xml", "<VerticalLayout/>"}});
  const fs::path stub = dir_.path() / "stub";
  ASSERT_EQ(Stubctl({"make-stub", TinyElf().string(), zip.string(), stub.string()}).exitCode, 0);
  const std::vector<std::string> headers = SkinSectionHeaders(stub);
  ASSERT_EQ(headers.size(), 1u);
  // [Nr] Name Type Address Off Size ES [Flg] Lk Inf Al
  std::istringstream fields(headers[0].substr(headers[0].find(kSection)));
  std::vector<std::string> columns;
  for (std::string field; fields >> field;) columns.push_back(field);
  // Nine fields remain when the flags column is empty: name, type, address, offset, size, entry
  // size, link, info and alignment.
  ASSERT_GE(columns.size(), 9u) << headers[0];
  EXPECT_EQ(columns[1], "PROGBITS");
  // With ten fields the flag string is columns[6], and readelf's A flag marks a section allocated
  // in memory at run time.
  if (columns.size() == 10) {
    EXPECT_EQ(columns[6].find('A'), std::string::npos) << "section is loaded: " << headers[0];
  }
}

TEST_F(StubctlTest, MakeStubFromAZipEmbedsItByteForByte) {
  const fs::path zip = WriteZip("skin.zip", {{"configure/configure.xml", "<VerticalLayout/>"},
                                             {"MessageBox.xml", "<Window/>"}});
  const fs::path stub = dir_.path() / "stub";
  const CommandResult result = Stubctl({"make-stub", TinyElf().string(), zip.string(),
                                        stub.string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // A package containing configure/configure.xml gives no warning, so stderr stays empty.
  EXPECT_EQ(result.err, "");
  // The section holds exactly the ZIP file's bytes, not a repacked copy.
  EXPECT_EQ(EmbeddedSkin(stub), test::ReadFile(zip));
}

TEST_F(StubctlTest, MakeStubOnAStubReplacesItsSkin) {
  const fs::path first = WriteZip("first.zip", {{"configure/configure.xml", "first"}});
  // The second package is longer than the first, so replacing the section has to grow it.
  const fs::path second = WriteZip("second.zip", {{"configure/configure.xml", "second, longer"}});
  const fs::path stub = dir_.path() / "stub";
  const fs::path restubbed = dir_.path() / "restubbed";
  ASSERT_EQ(Stubctl({"make-stub", TinyElf().string(), first.string(), stub.string()}).exitCode,
            0);
  ASSERT_EQ(Stubctl({"make-stub", stub.string(), second.string(), restubbed.string()}).exitCode,
            0);
  EXPECT_EQ(EmbeddedSkin(restubbed), test::ReadFile(second));
  // One header means the old section was replaced rather than a second one added.
  EXPECT_EQ(SkinSectionHeaders(restubbed).size(), 1u);

  // In place: the output may be the input.
  ASSERT_EQ(Stubctl({"make-stub", stub.string(), second.string(), stub.string()}).exitCode, 0);
  EXPECT_EQ(EmbeddedSkin(stub), test::ReadFile(second));
  EXPECT_EQ(SkinSectionHeaders(stub).size(), 1u);
  // After rewriting its own file the stub still runs.
  EXPECT_EQ(RunCommand({stub.string()}).exitCode, 42);
}

TEST_F(StubctlTest, MakeStubWarnsWhenThePackageHasNoConfiguration) {
  const fs::path zip = WriteZip("skin.zip", {{"InstallMainWnd.xml", "<Window/>"}});
  const fs::path stub = dir_.path() / "stub";
  const CommandResult result = Stubctl({"make-stub", TinyElf().string(), zip.string(),
                                        stub.string()});
  // A missing configure/configure.xml is only a warning: the stub is still built, with the package
  // unchanged.
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.err.find("warning"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("configure/configure.xml"), std::string::npos) << result.err;
  EXPECT_EQ(EmbeddedSkin(stub), test::ReadFile(zip));
}

TEST_F(StubctlTest, MakeStubFailuresLeaveNoOutput) {
  const fs::path good = WriteZip("good.zip", {{"configure/configure.xml", "x"}});
  const fs::path text = dir_.Write("script.sh", "#!/bin/sh\nexit 0\n");
  // Starts with the ZIP local file header signature but holds no archive, so the check must go
  // beyond the first bytes.
  const fs::path corrupt = dir_.Write("corrupt.zip", "PK\x03\x04 but no archive");
  fs::create_directory(dir_.path() / "folder");
  const std::string out = (dir_.path() / "stub").string();
  struct Case {
    const char* what;
    std::string binary;
    std::string skin;
    std::string output;
  };
  const std::vector<Case> cases{
      {"missing binary", (dir_.path() / "missing").string(), good.string(), out},
      {"binary is a folder", (dir_.path() / "folder").string(), good.string(), out},
      {"non-ELF binary", text.string(), good.string(), out},
      {"missing skin", TinyElf().string(), (dir_.path() / "missing.zip").string(), out},
      {"skin is no ZIP", TinyElf().string(), corrupt.string(), out},
      {"output folder missing", TinyElf().string(), good.string(),
       (dir_.path() / "missing" / "stub").string()},
      {"output is a folder", TinyElf().string(), good.string(), (dir_.path() / "folder").string()},
  };
  // Snapshot taken once; every failing case must leave the temporary folder's top level exactly as
  // it was, so no partial or temporary output remains.
  const std::set<std::string> before = Listing(dir_.path());
  for (const Case& c : cases) {
    const CommandResult result = Stubctl({"make-stub", c.binary, c.skin, c.output});
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_NE(result.err.find("error"), std::string::npos) << c.what << ": " << result.err;
    EXPECT_EQ(Listing(dir_.path()), before) << c.what;
    // Nothing may be written inside the folder given as binary or output either.
    EXPECT_TRUE(fs::is_empty(dir_.path() / "folder")) << c.what;
  }
}

TEST_F(StubctlTest, PackSkinFailures) {
  const fs::path skin = MakeSkinFolder();
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"missing folder", {"pack-skin", (dir_.path() / "missing").string(),
                          (dir_.path() / "a.zip").string()}},
      {"unwritable output", {"pack-skin", skin.string(),
                             (dir_.path() / "missing" / "a.zip").string()}},
      {"missing argument", {"pack-skin", skin.string()}},
  };
  for (const auto& c : cases) {
    const CommandResult result = Stubctl(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_NE(result.err.find("error"), std::string::npos) << c.what << ": " << result.err;
  }
  // The missing-folder case names a.zip in the temporary folder as its output; it must not be
  // created.
  EXPECT_FALSE(fs::exists(dir_.path() / "a.zip"));
}

// The product's placeholders in the language files are filled from the
// skin folder's product.xml by both commands that pack a folder; a file
// left with an unfilled placeholder stops them before anything is written.
TEST_F(StubctlTest, PackingFillsTheProductPlaceholdersOfLanguageFiles) {
  // General values, plus a Language element whose values apply only to the named file; the brand
  // name holds XML escapes.
  const std::string product =
      R"(<Product>
           <Value name="BrandName">Tom &amp; "Jo"</Value>
           <Value name="SoftwareName">Generic</Value>
           <Language file="language_german.xml">
             <Value name="SoftwareName">Deutsch</Value>
           </Language>
         </Product>)";
  // English uses two placeholders; the layout file uses one as well, yet the first case expects it
  // packed with its placeholder untouched.
  const std::string english = R"(<L text="#@!BrandName#@! #@!SoftwareName#@!"/>)";
  const std::string layout = R"(<Window text="#@!BrandName#@!"/>)";
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Files files;
    Files packed;  // empty: refused
    std::vector<std::string> errorWords;
  };
  // In the first case BrandName parses to Tom & "Jo", which is escaped again for the attribute as
  // Tom &amp; &quot;Jo&quot;. German takes its per-language SoftwareName, Deutsch, over Generic.
  // product.xml itself is not packed.
  const std::vector<Case> cases{
      {"general and per-language values, escaped",
       {{"product.xml", product},
        {"language/language_english.xml", english},
        {"language/language_german.xml", R"(<L text="#@!SoftwareName#@!"/>)"},
        {"InstallMainWnd.xml", layout}},
       {{"InstallMainWnd.xml", layout},
        {"language/language_english.xml", R"(<L text="Tom &amp; &quot;Jo&quot; Generic"/>)"},
        {"language/language_german.xml", R"(<L text="Deutsch"/>)"}},
       {}},
      {"a placeholder without a value",
       {{"product.xml", product},
        {"language/language_english.xml", R"(<L a="#@!BrandName#@!" b="#@!AnimationText3#@!"/>)"}},
       {},
       {"language/language_english.xml: no value for #@!AnimationText3#@! (product.xml)"}},
      {"placeholders without product.xml",
       {{"language/language_english.xml", english}},
       {},
       {"language/language_english.xml", "#@!BrandName#@!", "no product.xml"}},
      {"neither placeholders nor product.xml",
       {{"language/language_english.xml", "<L text=\"50% off\"/>"}},
       {{"language/language_english.xml", "<L text=\"50% off\"/>"}},
       {}},
      {"a malformed product.xml",
       {{"product.xml", "<Product><Value name=\"BrandName\">x</Product>"},
        {"language/language_english.xml", english}},
       {},
       {"product.xml", "XML_ERROR_MISMATCHED_ELEMENT"}},
      {"a product.xml with a nameless value",
       {{"product.xml", "<Product><Value>x</Value></Product>"}},
       {},
       {"product.xml", "line 1", "name"}},
      {"a marker that starts no placeholder",
       {{"product.xml", product},
        {"language/language_english.xml", "<L/>\n<L text=\"#@!Brand Name#@!\"/>"}},
       {},
       {"language/language_english.xml", "line 2"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Each case gets its own numbered folder, so files of one case never reach another.
    const fs::path folder = dir_.path() / std::to_string(i);
    for (const auto& [name, content] : c.files) {
      dir_.Write(std::to_string(i) + "/skin/" + name, content);
    }
    const fs::path zip = folder / "skin.zip";
    const fs::path stub = folder / "stub";
    // Both commands pack the same folder, pack-skin to a ZIP and make-stub straight into a stub,
    // and each case checks both.
    const CommandResult packed = Stubctl({"pack-skin", (folder / "skin").string(), zip.string()});
    const CommandResult stubbed = Stubctl({"make-stub", TinyElf().string(),
                                           (folder / "skin").string(), stub.string()});
    // Refused cases must fail both commands, name every expected word on stderr, and leave only
    // the skin folder: no ZIP and no stub.
    if (c.packed.empty()) {
      for (const CommandResult& result : {packed, stubbed}) {
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_NE(result.err.find("error"), std::string::npos) << c.what << ": " << result.err;
        for (const std::string& word : c.errorWords) {
          EXPECT_NE(result.err.find(word), std::string::npos) << c.what << ": " << result.err;
        }
      }
      EXPECT_EQ(Listing(folder), std::set<std::string>{"skin"}) << c.what;
      continue;
    }
    ASSERT_EQ(packed.exitCode, 0) << c.what << ": " << packed.err;
    ASSERT_EQ(stubbed.exitCode, 0) << c.what << ": " << stubbed.err;
    const std::optional<std::string> embedded = EmbeddedSkin(stub);
    ASSERT_TRUE(embedded.has_value()) << c.what;
    // The ZIP and the embedded package must hold exactly the expected files, so an extra entry
    // such as product.xml fails the comparison.
    for (const auto& entries : {ReadZipFile(zip), ReadZip(*embedded)}) {
      ASSERT_TRUE(entries.has_value()) << c.what;
      Files contents;
      for (const ZipEntry& entry : *entries) contents[entry.name] = entry.content;
      EXPECT_EQ(contents, c.packed) << c.what;
    }
  }
}

// What the build ships: filled language files, and no product.xml.
TEST(ShippedSkin, LanguageFilesHaveNoPlaceholdersLeft) {
  // The source skin folder has a product.xml, while the built skin.zip in its parent folder must
  // not, and its language files must be filled.
  ASSERT_TRUE(fs::exists(SkinDir() / "product.xml"));
  const auto entries = ReadZipFile(SkinDir().parent_path() / "skin.zip");
  ASSERT_TRUE(entries.has_value());
  int languageFiles = 0;
  for (const ZipEntry& entry : *entries) {
    EXPECT_NE(entry.name, "product.xml");
    // Only entries under language/ are checked for placeholders and the product name.
    if (!entry.name.starts_with("language/")) continue;
    ++languageFiles;
    EXPECT_EQ(entry.content.find("#@!"), std::string::npos) << entry.name;
    EXPECT_NE(entry.content.find("Brisko"), std::string::npos) << entry.name;
  }
  // Guards against a package with no language files, where the loop would check nothing.
  EXPECT_GT(languageFiles, 0);
}

TEST(StubctlCommandLine, HelpAndUsageErrors) {
  const CommandResult help = Stubctl({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("make-stub"), std::string::npos);
  EXPECT_NE(help.out.find("pack-skin"), std::string::npos);
  // No arguments at all is a usage error.
  EXPECT_EQ(Stubctl({}).exitCode, 1);
  const CommandResult unknown = Stubctl({"frobnicate"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("frobnicate"), std::string::npos);
  // make-stub with two arguments instead of three is a usage error.
  EXPECT_EQ(Stubctl({"make-stub", "only", "two"}).exitCode, 1);
}

}  // namespace
}  // namespace skintest

namespace {

// sysinfo reports the machine as the stub sees it: here, the UI language of
// the locale the maker runs it in.
TEST(StubctlSysinfo, ReportsTheLanguageTheStubWouldChoose) {
  // env sets LC_ALL and LC_MESSAGES empty, which counts as unset, so LANG alone decides the
  // language stubctl reports.
  const test::CommandResult result = test::RunCommand(
      {"env", "LC_ALL=", "LC_MESSAGES=", "LANG=de_AT.UTF-8", skintest::StubctlProgram().string(), "sysinfo"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Each expected line is searched as a whole, trailing newline included, so the column alignment
  // of the output matters.
  for (const char* line : {"ui language id:       0x0c07\n", "language index:       4 (de)\n",
                           "language, country:    German_Austria\n", "64-bit:               yes\n"}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
  }
  // sysinfo takes no further arguments.
  EXPECT_EQ(test::RunCommand({skintest::StubctlProgram().string(), "sysinfo", "extra"}).exitCode, 1);
}

}  // namespace
