// The diagnostic package in the test process: what goes into it, where it
// goes, what is left behind, against an upload endpoint that misbehaves on
// demand and a temporary folder of its own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>

#include "Common/startup_collaborators.h"
#include "config/endpoints.h"
#include "fixtures/endpoints_xml.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/log_capture.h"
#include "fixtures/obey_file_permissions.h"
#include "fixtures/private_temp_dir.h"
#include "fixtures/scoped_current_directory.h"
#include "fixtures/scoped_env.h"
#include "fixtures/stranger.h"
#include "fixtures/temp_dir.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "skin/zip_contents.h"
#include "system/file_version.h"

namespace {

namespace fs = std::filesystem;
using skintest::ReadZip;
using skintest::ReadZipFile;

// The last segment of this URL makes brisko_setup the work folder's name.
constexpr wchar_t kDownloadUrl[] = L"http://127.0.0.1:18080/downloads/brisko_setup.exe";
// Its last '_' gives uploads the name brisko_setup_<stamp>.zip.
constexpr char kLog[] = "brisko_setup_20261211090000000.log";
constexpr char kLogText[] = "2026-12-11 09:00:00--[Thread](1) Start\n";

// One received multipart request: the part named "file" gives the archive and its file name, and
// every other part becomes a field.
struct Upload {
  std::string fileName;
  std::string archive;
  std::map<std::string, std::string> fields;
};

class DiagnosticPackage : public ::testing::Test {
 protected:
  // kStore answers 200 and kFail answers 500. kStall holds the request until TearDown releases it
  // or 90 seconds pass, and then answers 200.
  enum class Answer { kStore, kFail, kStall };

  void SetUp() override {
    PointAllEndpointsAt(server_.url(""));
    server_.Handle("POST", "/v1/productLogUpload",
                   [this](const httplib::Request& request, httplib::Response& response) {
                     Receive(request, response);
                   });
  }
  // released_ is set under the lock before the notify, so a stalled handler's predicate is already
  // true when it wakes. Without it a stalled request would hold the server for the full 90
  // seconds.
  void TearDown() override {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      released_ = true;
    }
    wake_.notify_all();
    ResetEndpoints();
  }

  // This is brisko_setup below the folder that MakePrivateTempDirIn gives for tmp_, recomputed on
  // each call.
  fs::path work() const { return test::MakePrivateTempDirIn(tmp_.path()) / "brisko_setup"; }
  fs::path Work(const std::string& name, const std::string& content) const {
    fs::create_directories(work());
    const fs::path file = work() / name;
    // Parent folders are made for names with a '/' in them, such as "x.dmp/inner.dmp".
    fs::create_directories(file.parent_path());
    test::WriteFile(file, content);
    return file;
  }

  void Run(const std::string& logName, bool crash, const std::string& category,
           const std::wstring& extraFile = L"") {
    UploadDiagnosticPackage(platform::FromUtf8(logName), category, extraFile, kDownloadUrl, crash);
  }

  // Returns a copy taken under the lock, because Receive appends on the server's thread.
  std::vector<Upload> uploads() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return uploads_;
  }

  // Every file and folder below the temporary folder, with the contents of
  // the files.
  std::map<std::string, std::string> Snapshot() const {
    // A folder maps to "<name>", so an added or removed folder also shows up as a difference
    // between two snapshots.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(tmp_.path())) {
      const std::string name = fs::relative(entry.path(), tmp_.path()).string();
      files[name] = entry.is_regular_file() ? test::ReadFile(entry.path()) : "<" + name + ">";
    }
    return files;
  }

  std::vector<fs::path> ArchivesInWork() const {
    std::vector<fs::path> archives;
    // Looks only at the top level of the work folder.
    for (const auto& entry : fs::directory_iterator(work())) {
      if (entry.path().extension() == ".zip") archives.push_back(entry.path());
    }
    return archives;
  }

  std::atomic<Answer> answer_{Answer::kStore};
  test::TempDir tmp_;
  // This is declared after tmp_, and members are built in declaration order, so TMPDIR points at a
  // folder that already exists.
  test::ScopedEnv tmpdir_{"TMPDIR", tmp_.str()};
  test::LogCapture log_;
  test::FaultHttpServer server_;

 private:
  void Receive(const httplib::Request& request, httplib::Response& response) {
    Upload upload;
    for (const auto& [name, part] : request.files) {
      if (name == "file") {
        upload.fileName = part.filename;
        upload.archive = part.content;
      } else {
        upload.fields[name] = part.content;
      }
    }
    // The same lock guards uploads_ and the wait, so the upload is recorded before any stall
    // starts.
    std::unique_lock<std::mutex> guard(lock_);
    uploads_.push_back(std::move(upload));
    if (answer_ == Answer::kStall) {
      // Released when the test ends; the limit only keeps a broken client
      // from holding up the server for ever.
      wake_.wait_for(guard, std::chrono::seconds(90), [this] { return released_; });
    }
    // The answer is read after the stall, so a test can change it while a request is held.
    response.status = answer_ == Answer::kFail ? 500 : 200;
    response.set_content(R"({"code":0})", "application/json");
  }

  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool released_ = false;
  std::vector<Upload> uploads_;
};

std::string LogName(const std::string& suffix) { return std::string(kLog) + suffix; }

// What goes into the package and in which order; a successful upload
// leaves only what was there before.
TEST_F(DiagnosticPackage, PacksTheLogCopyAndTheDumpsTheRunAsksFor) {
  // A crash run packs the log and then the log's own dump. Only when that dump is missing does it
  // pack every top-level regular .dmp file, sorted by name: a.dmp comes before b.dmp, and the
  // folder empty.dmp and the file inside x.dmp are left out. A close run packs only the log.
  const struct {
    const char* name;
    bool crash;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> folders;
    std::vector<std::string> entries;
  } cases[] = {
      {"crash run with the log's dump",
       true,
       {{kLog, kLogText}, {LogName(".dmp"), "MDMP of the log"}, {"older.dmp", "MDMP older"}},
       {},
       {kLog, LogName(".dmp")}},
      {"crash run without the log's dump",
       true,
       {{kLog, kLogText},
        {"b.dmp", "MDMP b"},
        {"a.dmp", "MDMP a"},
        {"notes.txt", "no dump"},
        {"x.dmp/inner.dmp", "inside a folder"}},
       {"empty.dmp"},
       {kLog, "a.dmp", "b.dmp"}},
      {"crash run with nothing but the log", true, {{kLog, kLogText}}, {}, {kLog}},
      {"close run",
       false,
       {{kLog, kLogText}, {LogName(".dmp"), "MDMP of the log"}, {"a.dmp", "MDMP a"}},
       {},
       {kLog}},
      {"close run of an empty log", false, {{kLog, ""}}, {}, {kLog}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty work folder.
    fs::remove_all(work());
    std::map<std::string, std::string> contents;
    for (const auto& [name, content] : c.files) {
      Work(name, content);
      contents[name] = content;
    }
    for (const std::string& folder : c.folders) fs::create_directories(work() / folder);
    const auto before = Snapshot();
    // uploads_ builds up across cases, so each case checks only the one new request.
    const std::size_t earlier = uploads().size();

    Run(kLog, c.crash, c.crash ? "CrashDmp" : "close01");

    ASSERT_EQ(uploads().size(), earlier + 1);
    const Upload upload = uploads().back();
    const auto entries = ReadZip(upload.archive);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(skintest::Names(*entries), c.entries);
    for (const skintest::ZipEntry& entry : *entries) {
      // An unexpected entry name would read "" from contents and fail this check.
      EXPECT_EQ(entry.content, contents[entry.name]) << entry.name;
    }
    // A successful upload removes the archive and the log copy, so the folder matches the snapshot
    // taken before the run.
    EXPECT_EQ(Snapshot(), before) << "archive and log copy are deleted, nothing else";
  }
}

// A link in the work directory is never followed, whatever it is called.
TEST_F(DiagnosticPackage, LinksInTheWorkDirectoryAreNotFollowed) {
  tmp_.Write("secret.dmp", "someone else's");
  Work(kLog, kLogText);
  // The link has a .dmp name and points outside the work folder.
  fs::create_symlink(tmp_.path() / "secret.dmp", work() / "link.dmp");
  Run(kLog, true, "CrashDmp");
  ASSERT_EQ(uploads().size(), 1u);
  const auto entries = ReadZip(uploads()[0].archive);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(skintest::Names(*entries), std::vector<std::string>{kLog});

  // Even a link that carries the log's own dump name is left out.
  fs::create_symlink(tmp_.path() / "secret.dmp", work() / LogName(".dmp"));
  Run(kLog, true, "CrashDmp");
  ASSERT_EQ(uploads().size(), 2u);
  EXPECT_EQ(skintest::Names(*ReadZip(uploads()[1].archive)), std::vector<std::string>{kLog});
}

TEST_F(DiagnosticPackage, TheUploadNamesTheProductVersionAndCatalogue) {
  Work(kLog, kLogText);
  const std::string version = GetFileVersionText(platform::GetExecutablePath());
  // The version must be four dotted numbers.
  ASSERT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << version;
  const struct {
    std::string category, catalogue;
  } cases[] = {{"CrashDmp", "CrashDmp"}, {"close03", "close03"}, {"", "default"}};
  for (const auto& c : cases) {
    Run(kLog, false, c.category);
    Upload upload = uploads().back();
    EXPECT_EQ(upload.fields["product_id"], "BNCqpbozze8543") << c.category;
    EXPECT_EQ(upload.fields["version"], version) << c.category;
    EXPECT_EQ(upload.fields["catalogue"], c.catalogue) << c.category;
    // A 17-digit stamp follows the log name up to its last '_'.
    EXPECT_TRUE(std::regex_match(upload.fileName, std::regex(R"(brisko_setup_\d{17}\.zip)")))
        << upload.fileName;
  }
}

// Without a '_' in the log name the upload is named by UploadFile.
TEST_F(DiagnosticPackage, ALogNameWithoutUnderscoreGetsTheUploadsOwnName) {
  Work("setup.log", kLogText);
  Run("setup.log", true, "CrashDmp");
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_TRUE(std::regex_match(uploads()[0].fileName, std::regex(R"(NoName_\d{17}\.zip)")))
      << uploads()[0].fileName;
  EXPECT_EQ(skintest::Names(*ReadZip(uploads()[0].archive)), std::vector<std::string>{"setup.log"});
}

TEST_F(DiagnosticPackage, TheExtraFileGoesLastUnderItsOwnName) {
  Work(kLog, kLogText);
  const fs::path extra = tmp_.Write("elsewhere/report.txt", "extra report");
  Run(kLog, false, "close01", platform::FromUtf8(extra.string()));
  // A missing extra file is left out, and the upload still goes ahead.
  Run(kLog, false, "close01", platform::FromUtf8(tmp_.File("elsewhere/missing.txt")));
  ASSERT_EQ(uploads().size(), 2u);
  const auto withExtra = ReadZip(uploads()[0].archive);
  ASSERT_TRUE(withExtra.has_value());
  EXPECT_EQ(skintest::Names(*withExtra), (std::vector<std::string>{kLog, "report.txt"}));
  EXPECT_EQ(withExtra->at(1).content, "extra report");
  EXPECT_EQ(skintest::Names(*ReadZip(uploads()[1].archive)), std::vector<std::string>{kLog});
}

// A download URL without a package name leaves the names relative: the
// package is made where the run stands.
TEST_F(DiagnosticPackage, WithoutAPackageNameTheCurrentFolderIsTheWorkDirectory) {
  const fs::path here = tmp_.path() / "here";
  tmp_.Write("here/" + std::string(kLog), kLogText);
  tmp_.Write("here/a.dmp", "MDMP a");
  const test::ScopedCurrentDirectory current(here);
  UploadDiagnosticPackage(platform::FromUtf8(kLog), "CrashDmp", L"", L"http://host/setup", true);
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(skintest::Names(*ReadZip(uploads()[0].archive)),
            (std::vector<std::string>{kLog, "a.dmp"}));
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(here)) left.insert(entry.path().filename());
  // After a successful upload only the log and the dump remain.
  EXPECT_EQ(left, (std::set<std::string>{kLog, "a.dmp"}));
}

// However the upload fails, the archive and the log copy stay for a later
// attempt; the log and the dumps are never touched.
TEST_F(DiagnosticPackage, AFailedUploadKeepsTheArchiveAndTheCopy) {
  const struct {
    const char* name;
    Answer answer;
    bool refused;
  } cases[] = {{"refused", Answer::kStore, true},
               {"answers 500", Answer::kFail, false},
               {"stalls", Answer::kStall, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work());
    Work(kLog, kLogText);
    Work(LogName(".dmp"), "MDMP of the log");
    answer_ = c.answer;
    // Only the "refused" case points at an address that refuses the connection.
    PointAllEndpointsAt(c.refused ? test::kRefusingBaseUrl : server_.url(""));
    // The log is cleared so that the ": -3" check sees only this run.
    log_.Clear();

    Run(kLog, true, "CrashDmp");

    EXPECT_EQ(test::ReadFile(work() / kLog), kLogText);
    EXPECT_EQ(test::ReadFile(work() / LogName(".dmp")), "MDMP of the log");
    EXPECT_EQ(test::ReadFile(work() / LogName("_copy.log")), kLogText);
    const std::vector<fs::path> archives = ArchivesInWork();
    ASSERT_EQ(archives.size(), 1u);
    // Kept for later, and the user's alone.
    for (const fs::path& kept : {archives[0], work() / LogName("_copy.log")}) {
      struct stat info {};
      ASSERT_EQ(::lstat(kept.c_str(), &info), 0);
      // Only the permission bits are compared, and they must be owner read and write alone.
      EXPECT_EQ(info.st_mode & 07777, 0600u) << kept;
    }
    const auto entries = ReadZipFile(archives[0]);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(skintest::Names(*entries), (std::vector<std::string>{kLog, LogName(".dmp")}));
    // Every kind of failure logs a line ending in ": -3".
    EXPECT_NE(log_.text().find(": -3\n"), std::string::npos) << log_.text();
  }
}

// As the review found it, with TMPDIR shared by everyone as /tmp is: what a
// failed upload keeps for later (the log's copy, the archive) and the log
// itself are for the victim alone; a stranger can read none of them.
TEST_F(DiagnosticPackage, AStrangerCanReadNothingARunLeavesBehind) {
  std::string why;
  const std::optional<test::UserIds> stranger = test::Stranger(why);
  if (!stranger) GTEST_SKIP() << why;
  // tmp_ becomes writable by everyone, with the sticky bit, like a shared /tmp.
  fs::permissions(tmp_.path(), fs::perms::all | fs::perms::sticky_bit);
  // Where the stub's window made its folder and log.
  const fs::path folder = platform::ToUtf8(platform::GetTempDir() + L"brisko_setup");
  ASSERT_TRUE(platform::CreateDirectories(platform::FromUtf8(folder.string())));
  test::WriteFile(folder / kLog, kLogText);
  // A 500 answer makes the run keep its log copy and archive.
  answer_ = Answer::kFail;

  Run(kLog, false, "close01");

  ASSERT_EQ(uploads().size(), 1u);
  std::vector<fs::path> left;
  for (const auto& entry : fs::recursive_directory_iterator(tmp_.path())) {
    if (entry.is_regular_file()) left.push_back(entry.path());
  }
  EXPECT_EQ(left.size(), 3u) << "the log, its copy and the archive";
  for (const fs::path& file : left) {
    // RunShellAs must fail for every file: the stranger's cat may read none of them.
    EXPECT_FALSE(test::RunShellAs(*stranger, "cat '" + file.string() + "' >/dev/null 2>&1"))
        << file;
  }
}

// Nothing to package, or nothing that may be: no request, no file made or
// changed anywhere, and a line in the log that says why.
TEST_F(DiagnosticPackage, BadInputSendsNothingAndChangesNothing) {
  tmp_.Write("outside.log", "not in the work directory");
  Work("sub/inner.log", "in a folder below");
  Work("a.dmp", "MDMP a");
  fs::create_directories(work() / "folder.log");
  fs::create_symlink(tmp_.path() / "outside.log", work() / "link.log");
  const struct {
    std::string logName;
    const char* logLine;
  } cases[] = {
      {"brisko_setup_1.log", " Diagnostic package: no log file "},
      {"folder.log", " Diagnostic package: no log file "},
      {"link.log", " Diagnostic package: no log file "},
      {"../outside.log", " Diagnostic package refused: "},
      {"sub/inner.log", " Diagnostic package refused: "},
      {"..", " Diagnostic package refused: "},
      {"", " Diagnostic package refused: "},
  };
  const auto before = Snapshot();
  for (const auto& c : cases) {
    log_.Clear();
    Run(c.logName, true, "CrashDmp");
    EXPECT_NE(log_.text().find(c.logLine), std::string::npos) << c.logName << ":\n" << log_.text();
  }
  // Not one request reaches the server in any case.
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(DiagnosticPackage, AWorkDirectoryThatCannotBeWrittenSendsNothing) {
  Work(kLog, kLogText);
  Work(LogName("_copy.log"), "an older copy");
  // The work folder becomes read and execute only for its owner, so no log copy can be written
  // into it.
  fs::permissions(work(), fs::perms::owner_read | fs::perms::owner_exec);
  const auto before = Snapshot();
  {
    test::ObeyFilePermissions obey;
    Run(kLog, false, "close01");
  }
  // Write permission comes back so the files can be removed when tmp_ is cleaned up.
  fs::permissions(work(), fs::perms::owner_all);
  EXPECT_TRUE(server_.requests().empty());
  // The older copy is left as it was.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_NE(log_.text().find(" Diagnostic package: cannot copy the log to "), std::string::npos)
      << log_.text();
}

// A gigabyte log (sparse, so it costs the test no disk) is packed and sent
// without ever being held in memory.
TEST_F(DiagnosticPackage, AHugeLogIsStreamed) {
  // 2^30 bytes, one GiB.
  constexpr std::uintmax_t kHuge = std::uintmax_t{1} << 30;
  // Growing an empty file with resize_file leaves it sparse.
  fs::resize_file(Work(kLog, ""), kHuge);
  Run(kLog, false, "close01");
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  // ru_maxrss is in KiB, so the limit is 256 MiB, a quarter of the log's size.
  EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "peak resident KiB";
  ASSERT_EQ(uploads().size(), 1u);
  const auto entries = ReadZip(uploads()[0].archive, 0);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->at(0).size, kHuge);
  // A successful upload leaves neither the copy nor the archive behind.
  EXPECT_FALSE(fs::exists(work() / LogName("_copy.log")));
  EXPECT_TRUE(ArchivesInWork().empty());
}

}  // namespace
