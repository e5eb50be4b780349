/*
 * Tests the platform facts layer. ParseOsRelease turns os-release text into a name and version,
 * falling back to "Linux" and an empty version. A FakeSystemFacts installed over the process-wide
 * Facts() answers only for the lifetime of its Installed guard, even while another thread keeps
 * asking. The real facts are checked for plausible processor count, tick clock, free disk space
 * and UI language.
 */
#include "platform/system_facts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "platform/fake_system_facts.h"

namespace {

using platform::Facts;
using platform::OsRelease;

// Each case pairs raw os-release text with the expected name and version. Together they show that
// quotes of either kind are stripped and escapes inside them undone, that CRLF endings and lines
// starting with # are handled, and that an unterminated quote, empty input or lines without a
// value leave the name at "Linux" and the version empty.
TEST(OsRelease, ParsesNameAndVersionId) {
  struct Case {
    const char* contents;
    std::string name;
    std::string version;
  };
  const Case cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
       "VERSION_ID=\"12\"\nID=debian\n",
       "Debian GNU/Linux", "12"},
      {"NAME=Fedora\r\nVERSION_ID=39\r\n", "Fedora", "39"},
      {"NAME='Ubuntu'\nVERSION_ID=\"24.04\"\n", "Ubuntu", "24.04"},
      {"NAME=\"Arch \\\"Linux\\\"\"\n# VERSION_ID=1\n", "Arch \"Linux\"", ""},
      {"NAME=\"unterminated\nVERSION_ID=\n", "Linux", ""},
      {"", "Linux", ""},
      {"\x01\xFF garbage\n=\nNAME\n", "Linux", ""},
  };
  for (const Case& c : cases) {
    const OsRelease release = platform::ParseOsRelease(c.contents);
    // Streaming the contents names the failing input in the message.
    EXPECT_EQ(release.name, c.name) << c.contents;
    EXPECT_EQ(release.version, c.version) << c.contents;
  }
}

TEST(SystemFacts, FakeReplacesRealFactsForItsScope) {
  // Read before any fake is installed, so the check after the scope shows that the real facts came
  // back.
  const OsRelease real = Facts().GetOsRelease();
  {
    platform::FakeSystemFacts fake;
    fake.uiLanguageId = 0x0C07;
    fake.freeDiskSpace = 123;
    fake.osRelease = {"Test OS", "1.0"};
    // While this guard lives, Facts() answers from `fake`; leaving the block must restore the real
    // facts.
    platform::FakeSystemFacts::Installed installed(fake);
    EXPECT_EQ(Facts().UiLanguageId(), 0x0C07);
    EXPECT_EQ(Facts().FreeDiskSpace(L"/"), 123);
    EXPECT_EQ(Facts().GetOsRelease().name, "Test OS");
  }
  EXPECT_EQ(Facts().GetOsRelease().name, real.name);
  // 123 is only the fake's value; the real free space is assumed to differ from it.
  EXPECT_NE(Facts().FreeDiskSpace(L"/"), 123);
}

// A process-wide thread (the event log's sender) keeps asking while tests
// install fakes and let them go; a fake must not be asked after its end.
TEST(SystemFacts, FakesComeAndGoWhileAnotherThreadAsks) {
  // Sixty-four 'x' cannot be a real OS name, so a match proves that a fake answered.
  const std::string fakeName(64, 'x');
  // Relaxed, so that the count orders nothing between the two threads.
  std::atomic<bool> stop = false;
  std::atomic<int> fakeAnswers = 0;
  std::thread asker([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      if (Facts().GetOsRelease().name == fakeName) {
        fakeAnswers.fetch_add(1, std::memory_order_relaxed);
      }
    }
  });
  // Each round installs a fresh heap fake and waits until the asker has seen it. The guard is then
  // destroyed before the fake, in reverse order of declaration, while the asker is still querying.
  for (int i = 0; i < 200; ++i) {
    auto fake = std::make_unique<platform::FakeSystemFacts>();
    fake->osRelease = {fakeName, "1"};
    // Read before installing, so any answer from this round's fake raises the count above
    // `before`.
    const int before = fakeAnswers.load(std::memory_order_relaxed);
    platform::FakeSystemFacts::Installed installed(*fake);
    // Gone the moment the other thread has asked it.
    while (fakeAnswers.load(std::memory_order_relaxed) == before) std::this_thread::yield();
  }
  // The asker only polls this flag, so it leaves its loop soon after and join returns.
  stop = true;
  asker.join();
}

TEST(SystemFacts, RealFactsAreSane) {
  platform::SystemFacts& facts = Facts();
  EXPECT_GE(facts.ProcessorCount(), 1u);
  // On a 64-bit build the OS must report 64-bit; on other builds the value is compared with
  // itself, so nothing is checked.
  EXPECT_EQ(facts.Is64BitOs(), sizeof(void*) == 8 ? true : facts.Is64BitOs());
  EXPECT_FALSE(facts.GetOsRelease().name.empty());

  const std::uint64_t before = facts.TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::uint64_t after = facts.TickCount();
  // A 30 ms sleep must advance the count by at least 25, so TickCount is in milliseconds, with 5
  // ms of slack for timer granularity.
  EXPECT_GE(after - before, 25u);

  test::TempDir dir;
  EXPECT_GT(facts.FreeDiskSpace(dir.wpath()), 0);
  // An existing directory reports a positive amount, while a path that does not exist yields -1.
  EXPECT_EQ(facts.FreeDiskSpace(dir.WFile("missing")), -1);
}

TEST(SystemFacts, UiLanguageFollowsTheEnvironment) {
  test::ScopedEnv all("LC_ALL", "zh_TW.UTF-8");
  // With LC_ALL set to zh_TW.UTF-8, the language id must be 0x0404.
  EXPECT_EQ(Facts().UiLanguageId(), 0x0404);
}

}  // namespace
