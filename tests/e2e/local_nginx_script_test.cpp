// tools/local-nginx.sh, which the demo and the benchmarks source: the
// server it reports is its own nginx, never one that held the port before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/fault_http_server.h"
#include "fixtures/run_command.h"
#include "fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class LocalNginxScript : public ::testing::Test {
 protected:
  // A folder nginx's "nobody" can read, holding f.txt with `content`.
  fs::path Site(const std::string& name, const std::string& content) {
    const fs::path www = dir_.Write(name + "/www/f.txt", content).parent_path();
    for (const fs::path& p : {dir_.path(), dir_.path() / name, www}) {
      fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    }
    fs::permissions(www / "f.txt", fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read);
    return www;
  }

  // Runs `body` in one shell that has sourced the script; every nginx it
  // starts is stopped when the shell ends.
  test::CommandResult Shell(const std::string& body) {
    const std::string script =
        ". '" STUB_SOURCE_DIR "/tools/local-nginx.sh'\n"
        "started=''\n"
        "trap 'for p in $started; do kill $p; wait $p; done 2>/dev/null' EXIT\n" +
        body;
    return test::RunCommand({"sh", "-c", script});
  }

  // Starts one more nginx in the shell and prints "<port> <f.txt as served>".
  std::string StartAndFetch(const fs::path& www, const std::string& firstPort = "") {
    const std::string state = dir_.File("state-" + std::to_string(++starts_));
    return "local_nginx_start '" + state + "' '" + www.string() + "' " + firstPort +
           " || exit 1\n"
           "started=\"$started $nginx_pid\"\n"
           "echo \"$nginx_port $(curl -s http://127.0.0.1:$nginx_port/f.txt)\"\n";
  }

  test::TempDir dir_;
  int starts_ = 0;
};

// A stranger's server already on the first port answers every request, the
// script's own probe too: the script passes the port over.
TEST_F(LocalNginxScript, AStrangersServerOnThePortIsNotTakenForOurs) {
  test::FaultHttpServer stranger;
  stranger.ServeFile("/f.txt", "theirs");
  stranger.Handle("GET", "/.local-nginx", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("stranger", "text/plain");
  });
  const std::string port = std::to_string(stranger.port());
  const test::CommandResult result = Shell(StartAndFetch(Site("ours", "ours"), port));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.substr(0, result.out.find(' ')), port);
  EXPECT_TRUE(result.out.ends_with(" ours\n")) << result.out;
}

// Two set-ups from one shell: each has a port and a server of its own.
TEST_F(LocalNginxScript, TwoStartsFromOneShellServeTheirOwnFolders) {
  const test::CommandResult result =
      Shell(StartAndFetch(Site("one", "one")) + StartAndFetch(Site("two", "two")));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::size_t second = result.out.find('\n') + 1;
  const std::string first = result.out.substr(0, second);
  ASSERT_TRUE(first.ends_with(" one\n")) << result.out;
  EXPECT_TRUE(result.out.substr(second).ends_with(" two\n")) << result.out;
  EXPECT_NE(first.substr(0, first.find(' ')),
            result.out.substr(second, result.out.find(' ', second) - second));
}

}  // namespace
