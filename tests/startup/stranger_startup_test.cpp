// The real stub started by a desktop user after a stranger who shares the
// temporary folder prepared it, as the security review did: he took the
// name of the user's own folder, made the package's work folder with a link
// galog.json -> the user's authorized_keys in it, and holds the
// single-instance lock there (no runtime folder). The stub still starts,
// in a folder of the user's own that its log names, and touches nothing of
// the stranger's nor anything through his link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <set>

#include "fixtures/private_temp_dir.h"
#include "fixtures/stranger.h"
#include "fixtures/wait_until.h"
#include "startup/stub_sandbox.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST(StrangerInTheTemporaryFolder, TheStubStartsInAFolderOfItsOwn) {
  std::string why;
  const std::optional<test::UserIds> stranger = test::Stranger(why);
  if (!stranger) GTEST_SKIP() << why;
  test::StubSandbox sandbox(test::StubSandbox::User::kDesktop);
  REQUIRE_TEST_DISPLAY(!sandbox.display().empty());
  const std::string id = std::to_string(30000 + getpid() % 10000);
  const fs::path stub = sandbox.MakeStub(sandbox.CopySkin("skin", id), "stub");

  struct stat home {};
  ASSERT_EQ(::stat(sandbox.home().c_str(), &home), 0);
  const fs::path keys = sandbox.home() / "authorized_keys";
  test::WriteFile(keys, "ssh-ed25519 AAAA the user's key\n");
  ASSERT_EQ(::chown(keys.c_str(), home.st_uid, home.st_gid), 0);

  // The shipped skin's package is brisko_setup.
  fs::permissions(sandbox.tmp(), fs::perms::all | fs::perms::sticky_bit);
  const fs::path taken = test::PrivateTempDirIn(sandbox.tmp(), home.st_uid);
  const fs::path work = sandbox.tmp() / "brisko_setup";
  ASSERT_TRUE(test::RunShellAs(*stranger, "cd '" + sandbox.tmp().string() + "' && mkdir -m 777 '" +
                                              taken.string() + "' brisko_setup && ln -s '" +
                                              keys.string() + "' brisko_setup/galog.json"));
  const std::string held = (sandbox.tmp() / "held").string();
  const auto holder = test::StartShellAs(
      *stranger,
      "cd '" + sandbox.tmp().string() + "' && exec 9>>QRB_Downloader_" + id +
          ".lock && flock -n 9 && echo locked && exec sleep 600",
      held);
  ASSERT_TRUE(test::WaitUntil([&] { return test::ReadFile(held) == "locked\n"; }))
      << "the stranger never held the lock";

  auto run = sandbox.Start(stub, {}, {{"XDG_RUNTIME_DIR", ""}});
  const fs::path log = sandbox.WaitForLogLine(test::kWindowReady, 60s);
  ASSERT_FALSE(log.empty()) << "the stub did not start";
  const std::string own = taken.string() + ".1/";
  EXPECT_TRUE(log.string().starts_with(own)) << log;
  const std::string text = test::ReadFile(log);
  EXPECT_NE(text.find(" Temporary folder " + own + " used, as " + taken.string() +
                      " belongs to user " + std::to_string(stranger->uid)),
            std::string::npos)
      << text;
  EXPECT_TRUE(fs::exists(own + "brisko_setup/galog.json"));

  run->Signal(SIGTERM);
  EXPECT_EQ(run->WaitForExit(test::kShutdownLimit), 0);
  EXPECT_EQ(test::ReadFile(keys), "ssh-ed25519 AAAA the user's key\n");
  EXPECT_TRUE(fs::is_empty(taken));
  EXPECT_EQ(Listing(work), std::set<std::string>{"galog.json"});
  EXPECT_EQ(fs::symlink_status(work / "galog.json").type(), fs::file_type::symlink);
}

}  // namespace
