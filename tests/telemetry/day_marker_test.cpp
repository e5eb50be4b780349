/*
 * Tests the run-day marker: MarkRunDay compares the date stored in a small JSON file with the
 * given date and returns true when it differs or cannot be read, then rewrites the file with the
 * new date while keeping other keys. MarkToolsVersion stores a version in the same file and writes
 * only on change. DayMarkerPath names the file inside a work folder. The tests check the exact
 * bytes left behind, which rewrites produce with sorted keys and three-space indent. They also
 * check that a symbolic link at the file's name is neither read nor written through, but replaced.
 */
#include "telemetry/day_marker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "fixtures/stranger.h"
#include "fixtures/temp_dir.h"
#include "platform/utf8.h"

namespace {

using telemetry::DayMarkerPath;
using telemetry::LocalDate;
using telemetry::MarkRunDay;
using telemetry::MarkToolsVersion;

// A fixed date, so results do not depend on the day the tests run.
constexpr LocalDate kToday{2024, 3, 9};

// The StyledWriter form of a marker with only today's date.
constexpr const char* kTodayMarker =
    "{\n   \"day\" : 9,\n   \"month\" : 3,\n   \"year\" : 2024\n}\n";

TEST(DayMarker, FirstRunOfTheDayIsNewAndRewritesOnlyTheDate) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file
    bool isNew;
    const char* after;
  };
  // A same-day file is left byte for byte as it was; any rewrite sorts the keys and keeps extra
  // ones such as version; a date stored as text, or a file that is not a JSON object, counts as a
  // new day.
  const Case cases[] = {
      {"missing file", nullptr, true, kTodayMarker},
      {"same day", "{\"year\": 2024, \"month\": 3, \"day\": 9, \"version\": \"1.0\"}", false,
       "{\"year\": 2024, \"month\": 3, \"day\": 9, \"version\": \"1.0\"}"},
      {"other day keeps other keys",
       "{\"year\": 2024, \"month\": 3, \"day\": 8, \"version\": \"1.0\"}", true,
       "{\n   \"day\" : 9,\n   \"month\" : 3,\n   \"version\" : \"1.0\",\n   \"year\" : 2024\n}\n"},
      {"other year", "{\"year\": 2023, \"month\": 3, \"day\": 9}", true, kTodayMarker},
      {"not JSON", "\x01garbage{{", true, kTodayMarker},
      {"JSON but no object", "[2024, 3, 9]", true, kTodayMarker},
      {"date as text", "{\"year\": \"2024\", \"month\": \"3\", \"day\": \"9\"}", true,
       kTodayMarker},
      {"empty file", "", true, kTodayMarker},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::wstring file = DayMarkerPath(dir.wpath());
    if (c.before) dir.Write("galog.json", c.before);
    EXPECT_EQ(MarkRunDay(file, kToday), c.isNew) << c.what;
    EXPECT_EQ(test::ReadFile(dir.path() / "galog.json"), c.after) << c.what;
  }
}

TEST(DayMarker, SecondStartOnTheSameDayIsNotNew) {
  test::TempDir dir;
  const std::wstring file = DayMarkerPath(dir.wpath());
  // The first call writes today's date, so the second sees it and returns false; a later date is
  // new again.
  EXPECT_TRUE(MarkRunDay(file, kToday));
  EXPECT_FALSE(MarkRunDay(file, kToday));
  EXPECT_TRUE(MarkRunDay(file, LocalDate{2024, 3, 10}));
}

TEST(DayMarker, WithoutAUsableFileEveryRunIsNew) {
  test::TempDir dir;
  // An empty folder name gives an empty path, which counts as new.
  EXPECT_TRUE(MarkRunDay(DayMarkerPath(L""), kToday));
  EXPECT_TRUE(MarkRunDay(dir.WFile("no-such-folder/galog.json"), kToday));
  // The missing folder is not created, so the second call is still new.
  EXPECT_TRUE(MarkRunDay(dir.WFile("no-such-folder/galog.json"), kToday));
  // A directory in the file's place can be neither read nor replaced.
  std::filesystem::create_directory(dir.path() / "galog.json");
  // Still new, and the directory is left in place.
  EXPECT_TRUE(MarkRunDay(DayMarkerPath(dir.wpath()), kToday));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "galog.json"));
}

// As the review found it: in a work folder a stranger made, his link
// galog.json -> the victim's authorized_keys must not make the marker out
// of that file; the marker replaces the link.
TEST(DayMarker, ALinkInItsPlaceIsReplacedNotWrittenThrough) {
  std::string why;
  const std::optional<test::UserIds> stranger = test::Stranger(why);
  // Needs a second user account to create the folder and link; skipped otherwise.
  if (!stranger) GTEST_SKIP() << why;
  test::TempDir home;
  const std::filesystem::path keys =
      home.Write(".ssh/authorized_keys", "ssh-ed25519 AAAA victim\n");
  test::SharedFolder shared;
  const std::filesystem::path work = shared.path() / "brisko_setup";
  // As that other user, creates a world-writable work folder holding a link named galog.json that
  // points to the keys file.
  ASSERT_TRUE(test::RunShellAs(*stranger, "mkdir -m 777 '" + work.string() + "' && ln -s '" +
                                              keys.string() + "' '" + work.string() +
                                              "/galog.json'"));
  const std::wstring file = DayMarkerPath(platform::FromUtf8(work.string()));
  EXPECT_TRUE(MarkRunDay(file, kToday));
  MarkToolsVersion(file, "1.0.0.1");
  // Neither call wrote through the link: the keys file is unchanged, and the name now holds a
  // regular file.
  EXPECT_EQ(test::ReadFile(keys), "ssh-ed25519 AAAA victim\n");
  EXPECT_EQ(std::filesystem::symlink_status(work / "galog.json").type(),
            std::filesystem::file_type::regular);
  // The replacing file holds today's date, so a further call is no longer new.
  EXPECT_FALSE(MarkRunDay(file, kToday));
}

// A link at the marker's name is not read: whatever file it points at, the
// day counts as not yet marked, and the marker replaces the link.
TEST(DayMarker, ALinkInItsPlaceIsNotRead) {
  test::TempDir dir;
  // The linked file holds today's date, yet the call returns true because the link is not followed
  // for reading.
  const std::filesystem::path elsewhere = dir.Write("elsewhere.json", kTodayMarker);
  std::filesystem::create_symlink(elsewhere, dir.path() / "galog.json");
  EXPECT_TRUE(MarkRunDay(DayMarkerPath(dir.wpath()), kToday));
  EXPECT_EQ(std::filesystem::symlink_status(dir.path() / "galog.json").type(),
            std::filesystem::file_type::regular);
  // The target keeps its content; only the link is replaced.
  EXPECT_EQ(test::ReadFile(elsewhere), kTodayMarker);
}

TEST(DayMarker, PathJoinsTheWorkDirectory) {
  EXPECT_EQ(DayMarkerPath(L"/tmp/Brisko"), L"/tmp/Brisko/galog.json");
  // A trailing separator is not doubled, and an empty folder yields an empty path.
  EXPECT_EQ(DayMarkerPath(L"/tmp/"), L"/tmp/galog.json");
  EXPECT_EQ(DayMarkerPath(L""), L"");
}

TEST(DayMarker, VersionIsWrittenOnlyWhenItChanges) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file
    const char* after;
  };
  // An unchanged version leaves the file's original spacing; any change rewrites it in the sorted,
  // indented form, and a file that is not JSON is replaced by an object holding only the version.
  const Case cases[] = {
      {"missing file", nullptr, "{\n   \"version\" : \"1.0.0.1\"\n}\n"},
      {"no version yet", "{\"year\": 2024, \"month\": 3, \"day\": 9}",
       "{\n   \"day\" : 9,\n   \"month\" : 3,\n   \"version\" : \"1.0.0.1\",\n"
       "   \"year\" : 2024\n}\n"},
      {"other version", "{\"version\": \"0.9\"}", "{\n   \"version\" : \"1.0.0.1\"\n}\n"},
      {"same version, not rewritten", "{ \"version\":\"1.0.0.1\" }", "{ \"version\":\"1.0.0.1\" }"},
      {"not JSON", "nonsense", "{\n   \"version\" : \"1.0.0.1\"\n}\n"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    if (c.before) dir.Write("galog.json", c.before);
    MarkToolsVersion(DayMarkerPath(dir.wpath()), "1.0.0.1");
    EXPECT_EQ(test::ReadFile(dir.path() / "galog.json"), c.after) << c.what;
  }
}

}  // namespace
