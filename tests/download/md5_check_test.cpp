// The package's MD5 check and the marker file it leaves beside the package.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>

#include "download/CDownLoadImpl.h"
#include "fixtures/log_capture.h"
#include "fixtures/run_command.h"
#include "fixtures/temp_dir.h"
#include "platform/utf8.h"

namespace {

// MD5 digests of the empty input and of "abc": narrow to compare with marker text, wide to pass to
// checkMD5.
constexpr char kEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";
constexpr wchar_t kEmptyMd5Wide[] = L"d41d8cd98f00b204e9800998ecf8427e";
constexpr char kAbcMd5[] = "900150983cd24fb0d6963f7d28e17f72";
constexpr wchar_t kAbcMd5Wide[] = L"900150983cd24fb0d6963f7d28e17f72";

// Sorted, because directory_iterator gives entries in no fixed order.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whole-line equality, not a prefix match.
bool Logged(const test::LogCapture& log, const std::string& line) {
  const auto lines = log.lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// While alive, every read of `file` fails with EPERM; opening it still
// works. Needs fanotify permission events (CAP_SYS_ADMIN): `why` says why
// not when they cannot be had.
class ReadsDenied {
 public:
  // FAN_CLASS_CONTENT is needed to receive permission events, and only FAN_ACCESS_PERM is marked,
  // so opens pass and reads wait for an answer. On any failure `why` takes errno's text and no
  // thread starts; the destructor then only closes whatever descriptors did open.
  ReadsDenied(const std::string& file, std::string& why) {
    notify_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    if (notify_ < 0 || stop_ < 0 ||
        ::fanotify_mark(notify_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, file.c_str()) != 0) {
      why = std::string("no fanotify permission events: ") + std::strerror(errno);
      return;
    }
    // Started only once the mark is in place, so every read that follows reaches Answer.
    answerer_ = std::thread([this] { Answer(); });
  }
  // Writing to the eventfd wakes the poll in Answer; the join comes before the closes so that the
  // thread never polls a closed descriptor.
  ~ReadsDenied() {
    if (answerer_.joinable()) {
      const std::uint64_t one = 1;
      EXPECT_EQ(::write(stop_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
      answerer_.join();
    }
    if (stop_ >= 0) ::close(stop_);
    if (notify_ >= 0) ::close(notify_);
  }
  ReadsDenied(const ReadsDenied&) = delete;
  ReadsDenied& operator=(const ReadsDenied&) = delete;

 private:
  // Blocks in poll on both descriptors and stops when poll fails or the stop eventfd becomes
  // readable.
  void Answer() {
    pollfd waits[2] = {{notify_, POLLIN, 0}, {stop_, POLLIN, 0}};
    while (::poll(waits, 2, -1) >= 0 && !(waits[1].revents & POLLIN)) {
      fanotify_event_metadata events[16];
      // Reads up to 16 events at once; FAN_EVENT_OK and FAN_EVENT_NEXT walk the variable-length
      // records within the bytes read.
      ssize_t left = ::read(notify_, events, sizeof events);
      for (const fanotify_event_metadata* event = events; left > 0 && FAN_EVENT_OK(event, left);
           event = FAN_EVENT_NEXT(event, left)) {
        // FAN_DENY makes the waiting read fail with EPERM; the event's own descriptor must be
        // closed after the response or it stays open.
        const fanotify_response deny{event->fd, FAN_DENY};
        EXPECT_EQ(::write(notify_, &deny, sizeof deny), static_cast<ssize_t>(sizeof deny));
        ::close(event->fd);
      }
    }
  }

  // -1 marks a descriptor that was never opened, which the destructor tests.
  int notify_ = -1;
  int stop_ = -1;
  std::thread answerer_;
};

class Md5CheckTest : public ::testing::Test {
 protected:
  // The marker is the package path with ".db" appended.
  std::string Marker() const { return test::ReadFile(dir_.File("package.exe.db")); }

  test::TempDir dir_;
  // Depends on dir_ being declared first, since members are initialised in declaration order.
  const std::wstring package_ = dir_.WFile("package.exe");
  test::LogCapture log_;
};

TEST_F(Md5CheckTest, WritesTheMarkerAndLogsTheDigest) {
  test::WriteFile(dir_.File("package.exe"), "abc");
  // A stale marker is replaced whole, and no temporary file stays behind.
  test::WriteFile(dir_.File("package.exe.db"), "0.9###0123456789abcdef0123456789abcdef and more");

  EXPECT_TRUE(CDownLoadImpl::checkMD5(package_, kAbcMd5Wide, L"", L"2.1 \u00fc\u7248"));

  EXPECT_EQ(Marker(), "2.1 \xc3\xbc\xe7\x89\x88###" + std::string(kAbcMd5));
  // Exactly the package and its marker, so no temporary file remains after the replacement.
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"package.exe", "package.exe.db"}));
  EXPECT_TRUE(Logged(log_, " MD5 of file " + dir_.File("package.exe") + " is " + kAbcMd5));
}

// A match on either expected value is enough, but the comparison is exact: upper case, a leading
// space, a digest one character short, or both values empty all fail.
TEST_F(Md5CheckTest, ComparesWithEitherValueExactly) {
  test::WriteFile(dir_.File("package.exe"), "abc");
  const struct {
    std::wstring md5, md5Extra;
    bool matches;
  } cases[] = {
      {kAbcMd5Wide, L"", true},
      {L"", kAbcMd5Wide, true},
      {L"ffffffffffffffffffffffffffffffff", kAbcMd5Wide, true},
      {L"900150983CD24FB0D6963F7D28E17F72", L"", false},
      {L"", L"900150983CD24FB0D6963F7D28E17F72", false},
      {L" 900150983cd24fb0d6963f7d28e17f72", L"900150983cd24fb0d6963f7d28e17f7", false},
      {L"", L"", false},
  };
  for (const auto& c : cases) {
    // Each call rewrites the marker, so the check below sees the result of this call.
    EXPECT_EQ(CDownLoadImpl::checkMD5(package_, c.md5, c.md5Extra, L"1"), c.matches)
        << platform::ToUtf8(c.md5) << " / " << platform::ToUtf8(c.md5Extra);
    // The marker holds the file's digest whatever was expected.
    EXPECT_EQ(Marker(), "1###" + std::string(kAbcMd5));
  }
}

// A file that is empty, missing or a directory is hashed as zero bytes: the check against "abc"
// fails and the marker records the empty digest.
TEST_F(Md5CheckTest, EmptyMissingAndDirectoryHashAsEmptyInput) {
  test::WriteFile(dir_.File("empty.exe"), "");
  std::filesystem::create_directory(dir_.path() / "folder.exe");
  for (const std::string name : {"empty.exe", "missing.exe", "folder.exe"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(CDownLoadImpl::checkMD5(dir_.WFile(name), kAbcMd5Wide, L"", L"3"));
    // The marker sits beside the checked file, named as the file plus ".db".
    EXPECT_EQ(test::ReadFile(dir_.File(name + ".db")), "3###" + std::string(kEmptyMd5));
  }
  // Hashing leaves the directory where it is.
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "folder.exe"));
}

TEST_F(Md5CheckTest, FileOfSeveralBlocksMatchesMd5sum) {
  // Bytes that differ from block to block, with a tail past the last whole
  // 1 MiB block, so a lost or repeated block changes the digest.
  std::string bytes((3 << 20) + 7, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The i / 4093 term breaks the 256-byte period of i * 131: i = 4093 gives (536183 + 1) % 256 =
    // 120 instead of 119, so 1 MiB blocks, which are multiples of 256, do not repeat one another.
    bytes[i] = static_cast<char>((i * 131 + i / 4093) % 256);
  }
  test::WriteFile(dir_.File("package.exe"), bytes);
  const test::CommandResult md5sum = test::RunCommand({"md5sum", dir_.File("package.exe")});
  ASSERT_EQ(md5sum.exitCode, 0) << md5sum.err;
  // md5sum prints the 32 hex digits first, then the file name.
  const std::string expected = md5sum.out.substr(0, 32);

  // Widening one char at a time is enough for ASCII hex; passing the digest only as md5Extra also
  // covers the second slot.
  EXPECT_TRUE(CDownLoadImpl::checkMD5(package_, L"", std::wstring(expected.begin(), expected.end()),
                                      L"4"));
  EXPECT_EQ(Marker(), "4###" + expected);
}

TEST_F(Md5CheckTest, ReadErrorGivesNoDigestAndDropsTheMarker) {
  // Opens fine, then every read fails: hashing the nothing that was read
  // would give the empty digest and match it.
  test::WriteFile(dir_.File("package.exe"), "abc");
  // A marker that would agree with a wrongly hashed empty read; it must be removed.
  test::WriteFile(dir_.File("package.exe.db"), "5###" + std::string(kEmptyMd5));
  std::string why;
  ReadsDenied denied(dir_.File("package.exe"), why);
  // Without permission events the test is skipped rather than failed.
  if (!why.empty()) GTEST_SKIP() << why;

  // Both expected values are the empty digest, so hashing the failed reads as empty input would
  // have reported a match.
  EXPECT_FALSE(CDownLoadImpl::checkMD5(package_, kEmptyMd5Wide, kEmptyMd5Wide, L"5"));

  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "package.exe.db"));
  const auto lines = log_.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with(" MD5 of file " + dir_.File("package.exe") + " failed: "))
      << lines.back();
}

}  // namespace
