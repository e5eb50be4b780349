// ZipWriter: archives that other ZIP readers take as they are meant.
#include "zip/zip_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/stranger.h"
#include "fixtures/temp_dir.h"
#include "platform/utf8.h"
#include "zip_contents.h"

namespace fs = std::filesystem;

namespace skintest {
namespace {

// ZipWriter takes wide paths, so the path's narrow string is converted from UTF-8.
std::wstring Wide(const fs::path& path) { return platform::FromUtf8(path.string()); }

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Produces at least `size` bytes of near-identical log lines, which deflate shrinks well. The
// result may overshoot by up to one line, which is harmless because each test compares against the
// same returned string.
std::string Repetitive(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "2024-05-01 12:00:00 INFO download progress " +
                                     std::to_string(text.size() % 97) + "\n";
  return text;
}

// Each test gets a fresh TempDir. Archive() always names out.zip inside it, so checks that the
// folder is empty see only what the writer left behind.
class ZipWriterTest : public ::testing::Test {
 protected:
  fs::path Archive() const { return dir_.path() / "out.zip"; }

  test::TempDir dir_;
};

// The 64 KiB log must shrink below a quarter of its size, which shows it was deflated rather than
// stored. The CJK and accented names must come back unchanged under libzip's strict name encoding.
TEST_F(ZipWriterTest, WritesFilesAndBuffersDeflatedWithUnicodeNames) {
  const std::string log = Repetitive(64 * 1024);
  const fs::path source = dir_.Write("installer.log", log);
  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(Archive()));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->AddFile(L"logs/installer.log", Wide(source))) << writer->LastError();
  ASSERT_TRUE(writer->AddBuffer(L"语言/日本語.xml", Bytes("<VerticalLayout/>")));
  ASSERT_TRUE(writer->AddBuffer(L"Ünïcödé dump.dmp", Bytes(Repetitive(1000))));
  EXPECT_FALSE(fs::exists(Archive())) << "nothing may appear before Close";
  ASSERT_TRUE(writer->Close()) << writer->LastError();

  const auto entries = ReadZipFile(Archive());
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(Names(*entries), (std::vector<std::string>{"logs/installer.log", "语言/日本語.xml",
                                                       "Ünïcödé dump.dmp"}));
  EXPECT_EQ((*entries)[0].content, log);
  EXPECT_EQ((*entries)[1].content, "<VerticalLayout/>");
  // Even the 17-byte buffer must be deflated; no entry may be stored.
  for (const ZipEntry& entry : *entries) EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name;
  EXPECT_LT((*entries)[0].compressedSize, log.size() / 4);
}

// The source is rewritten between AddFile and Close, and the entry must still hold only the first
// line. So a file this small is taken as it was at AddFile.
TEST_F(ZipWriterTest, AddFileKeepsTheFileAsItWasWhenAdded) {
  const fs::path source = dir_.Write("growing.log", "first line\n");
  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(Archive()));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->AddFile(L"growing.log", Wide(source)));
  dir_.Write("growing.log", "first line\nsecond line written later\n");
  ASSERT_TRUE(writer->Close());
  const auto entries = ReadZipFile(Archive());
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(entries->at(0).content, "first line\n");
}

// Large files are read only by Close; what happens to them in between must
// not change the entry, short of rewriting their bytes.
TEST_F(ZipWriterTest, LargeFilesAreStoredAsTheyWereWhenAdded) {
  // Going 100000 bytes past kInMemoryFileLimit puts the source on the path where Close does the
  // reading.
  const std::string original = Repetitive(ZipWriter::kInMemoryFileLimit + 100000);
  const struct {
    const char* name;
    std::function<void(const fs::path&)> change;
  } cases[] = {
      {"appended to", [](const fs::path& file) {
         std::ofstream(file, std::ios::app) << "a line written after the file was added\n";
       }},
      {"replaced", [this](const fs::path& file) {
         fs::rename(dir_.Write("other.log", "another file"), file);
       }},
      {"deleted", [](const fs::path& file) { fs::remove(file); }},
  };
  // Each case rewrites big.log and creates a new writer on the same out.zip, so the previous
  // case's archive gets replaced.
  for (const auto& c : cases) {
    const fs::path source = dir_.Write("big.log", original);
    std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(Archive()));
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->AddFile(L"big.log", Wide(source))) << writer->LastError();
    c.change(source);
    ASSERT_TRUE(writer->Close()) << c.name << ": " << writer->LastError();
    const auto entries = ReadZipFile(Archive());
    ASSERT_TRUE(entries.has_value()) << c.name;
    ASSERT_EQ(entries->size(), 1u) << c.name;
    // EXPECT_TRUE on == avoids printing megabytes of text on a failure.
    EXPECT_TRUE(entries->at(0).content == original) << c.name;
    // The entry must still be deflated, as a small one would be.
    EXPECT_LT(entries->at(0).compressedSize, original.size() / 4) << c.name;
  }
}

// Cutting the file to 1000 bytes leaves Close unable to produce the size seen at AddFile. Close
// must then fail, report why, and leave no archive behind.
TEST_F(ZipWriterTest, CloseFailsWhenALargeFileShrankAfterItWasAdded) {
  const fs::path source = dir_.Write("big.log", Repetitive(ZipWriter::kInMemoryFileLimit + 100000));
  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(Archive()));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->AddFile(L"big.log", Wide(source)));
  fs::resize_file(source, 1000);
  EXPECT_FALSE(writer->Close());
  EXPECT_FALSE(writer->LastError().empty());
  EXPECT_FALSE(fs::exists(Archive()));
}

// A gigabyte log costs no gigabyte of memory (the file is sparse, so the
// test costs no disk either).
TEST_F(ZipWriterTest, AHugeFileIsNotHeldInMemory) {
  // 1 << 30 is one GiB. resize_file extends the empty file with a hole, so no data is written.
  constexpr std::uintmax_t kHuge = std::uintmax_t{1} << 30;
  const fs::path source = dir_.Write("huge.log", "");
  fs::resize_file(source, kHuge);
  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(Archive()));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->AddFile(L"huge.log", Wide(source)));
  ASSERT_TRUE(writer->Close()) << writer->LastError();

  // On Linux ru_maxrss is in KiB, so the limit is 256 MiB, a quarter of the file. It is the whole
  // process's peak, earlier tests in the same run included.
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "peak resident KiB";
  // With readLimit 0, the gigabyte entry is listed with its size but never read back into memory.
  const auto entries = ReadZipFile(Archive(), 0);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->at(0).size, kHuge);
}

// The refused cases are a duplicate name, an empty name, an absolute path, a folder-like name
// ending in a slash, a missing source and a directory as source. None of these refusals may
// disturb the writer, so kept.txt stays the only entry.
TEST_F(ZipWriterTest, RefusesBadEntriesAndKeepsTheGoodOnes) {
  fs::create_directory(dir_.path() / "folder");
  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(Archive()));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->AddBuffer(L"kept.txt", Bytes("kept")));
  EXPECT_FALSE(writer->AddBuffer(L"kept.txt", Bytes("duplicate")));
  EXPECT_FALSE(writer->AddBuffer(L"", Bytes("no name")));
  EXPECT_FALSE(writer->AddBuffer(L"/etc/absolute", Bytes("absolute")));
  EXPECT_FALSE(writer->AddBuffer(L"folder/", Bytes("folder")));
  EXPECT_FALSE(writer->AddFile(L"missing.txt", Wide(dir_.path() / "missing.txt")));
  EXPECT_FALSE(writer->AddFile(L"folder.txt", Wide(dir_.path() / "folder")));
  // After refusals, LastError must explain the last one.
  EXPECT_FALSE(writer->LastError().empty());
  ASSERT_TRUE(writer->Close());

  const auto entries = ReadZipFile(Archive());
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(Names(*entries), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(entries->at(0).content, "kept");
}

// Closing with no entries must still give an archive that libzip opens with its consistency checks
// on.
TEST_F(ZipWriterTest, EmptyArchiveIsStillAValidZip) {
  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(Archive()));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->Close());
  const auto entries = ReadZipFile(Archive());
  ASSERT_TRUE(entries.has_value());
  EXPECT_TRUE(entries->empty());
}

// A file already at the archive's path is replaced, not read as an archive or appended to.
TEST_F(ZipWriterTest, ReplacesAnExistingFile) {
  dir_.Write("out.zip", "an old file that is no archive");
  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(Archive()));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->AddBuffer(L"new.txt", Bytes("new")));
  ASSERT_TRUE(writer->Close());
  const auto entries = ReadZipFile(Archive());
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(Names(*entries), std::vector<std::string>{"new.txt"});
}

TEST_F(ZipWriterTest, UnwritablePathsGiveNoWriter) {
  fs::create_directory(dir_.path() / "folder");
  // The cases are a parent folder that does not exist, and a path that is itself a directory. Both
  // must fail at Create, not later at Close.
  for (const fs::path& path : {dir_.path() / "missing" / "out.zip", dir_.path() / "folder"}) {
    EXPECT_EQ(ZipWriter::Create(Wide(path)), nullptr) << path;
  }
  // Create must not make missing parent folders.
  EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
}

// Removing the folder after Create makes Close fail. After that the writer is spent: a second
// Close and any further AddBuffer must also fail.
TEST_F(ZipWriterTest, CloseFailsWhenTheFolderIsGoneAndWorksOnlyOnce) {
  const fs::path folder = dir_.path() / "vanishing";
  fs::create_directory(folder);
  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(folder / "out.zip"));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->AddBuffer(L"a.txt", Bytes("a")));
  fs::remove_all(folder);
  EXPECT_FALSE(writer->Close());
  EXPECT_FALSE(writer->LastError().empty());
  EXPECT_FALSE(writer->Close());
  EXPECT_FALSE(writer->AddBuffer(L"b.txt", Bytes("b")));
}

TEST_F(ZipWriterTest, DestroyedWithoutCloseWritesNothing) {
  {
    std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(Archive()));
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->AddBuffer(L"a.txt", Bytes("a")));
  }
  // An empty folder means neither the archive nor any partial file of it was left behind.
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// A name in a folder a stranger can write to, as the review found it: the
// link he put there must not make a file appear where it points (in the
// victim's private home), and the archive replaces the link.
TEST_F(ZipWriterTest, ALinkAtTheArchivesNameIsReplacedNeverWrittenThrough) {
  std::string why;
  const std::optional<test::UserIds> stranger = test::Stranger(why);
  // Stranger reports why when no second user is available, and the test is skipped rather than
  // failed.
  if (!stranger) GTEST_SKIP() << why;
  test::SharedFolder shared;
  const fs::path folder = shared.path() / "brisko_setup";
  const fs::path archive = folder / "20261211090000000.zip";
  const fs::path planted = dir_.path() / "planted";
  // As the other user, create a world-writable folder with a symlink at the archive's name,
  // pointing at a not-yet-existing file in the test user's own directory.
  ASSERT_TRUE(test::RunShellAs(*stranger, "mkdir -m 777 '" + folder.string() + "' && ln -s '" +
                                              planted.string() + "' '" + archive.string() + "'"));
  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(archive));
  ASSERT_NE(writer, nullptr);
  // symlink_status also catches a dangling link at planted. Create alone must not make anything
  // appear there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(planted))) << "made through the link";
  ASSERT_TRUE(writer->AddBuffer(L"a.txt", Bytes("a")));
  ASSERT_TRUE(writer->Close()) << writer->LastError();
  // Nothing was written through the link into dir_.
  EXPECT_TRUE(fs::is_empty(dir_.path()));
  // symlink_status looks at the name itself: after Close it must be a regular file, not the link.
  EXPECT_EQ(fs::symlink_status(archive).type(), fs::file_type::regular);
  const auto entries = ReadZipFile(archive);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(Names(*entries), std::vector<std::string>{"a.txt"});
}

// A file added by name is never read through a link put in its place; one
// added by descriptor is the very file opened, whatever its name says now.
TEST_F(ZipWriterTest, SourcesAreNotReadThroughLinks) {
  const fs::path secret = dir_.Write("id_rsa", "private key");
  fs::create_symlink(secret, dir_.path() / "app.log");
  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(Wide(Archive()));
  ASSERT_NE(writer, nullptr);
  // app.log is a link to the secret file, so AddFile by path must refuse it.
  EXPECT_FALSE(writer->AddFile(L"app.log", Wide(dir_.path() / "app.log")));

  const fs::path copy = dir_.Write("copy.log", "the log");
  const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The descriptor is left at its end, 7 bytes in, so the entry can only read "the log" if
  // AddDescriptor reads from offset 0.
  ASSERT_EQ(::lseek(fd, 0, SEEK_END), 7);  // read from the start all the same
  fs::remove(copy);
  // The name now leads to the secret file, but the entry must still come from the file behind the
  // descriptor.
  fs::create_symlink(secret, copy);
  ASSERT_TRUE(writer->AddDescriptor(L"copy.log", fd)) << writer->LastError();
  ::close(fd);
  ASSERT_TRUE(writer->Close()) << writer->LastError();
  const auto entries = ReadZipFile(Archive());
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(Names(*entries), std::vector<std::string>{"copy.log"});
  EXPECT_EQ((*entries)[0].content, "the log");
}

}  // namespace
}  // namespace skintest
