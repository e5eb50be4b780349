#pragma once
// Product stubs made from the built generic stub with edited copies of the
// shipped skin, run as real processes in a private environment: their own
// temporary folder, home, runtime folder and X display.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/child_process.h"
#include "fixtures/temp_dir.h"
#include "fixtures/xvfb_server.h"

namespace test {

// The log line the main window writes once it has initialised.
constexpr char kWindowReady[] = " Request For Product Config -- ";

// How long an orderly shutdown may take: the event log first drains its
// queues, here against services that refuse every connection.
constexpr std::chrono::seconds kShutdownLimit{60};

class StubSandbox {
 public:
  // kDesktop: started by root, the stubs run as "nobody", as a desktop
  // session is never root; what they install then lands below home(), not
  // in /opt.
  enum class User { kCurrent, kDesktop };
  explicit StubSandbox(User user = User::kCurrent);

  // A copy of the shipped skin folder with its Downloader_id replaced and
  // every service pointed at a local port that refuses connections, so that
  // no test reaches the network; the folder can be edited further.
  std::filesystem::path CopySkin(const std::string& name, const std::string& downloaderId);

  // stubctl make-stub of `generic` (the build's shipped stub when empty)
  // with `skin` into `name`.
  std::filesystem::path MakeStub(const std::filesystem::path& skin, const std::string& name,
                                 const std::filesystem::path& generic = {});

  // A copy of the shipped stub whose skin section holds `bytes` (nullptr
  // removes the section).
  std::filesystem::path MakeStubWithSection(const std::string* bytes, const std::string& name);

  // `env` adds to (or replaces in) the sandbox's environment; a non-empty
  // `stdoutFile` receives the stub's standard output.
  std::unique_ptr<ChildProcess> Start(const std::filesystem::path& stub,
                                      const std::vector<std::string>& args = {},
                                      const std::map<std::string, std::string>& env = {},
                                      const std::string& stdoutFile = {}) const;

  // The first log file below the sandbox's temporary folder whose text
  // contains `line`, waiting up to `timeout` for it.
  std::filesystem::path WaitForLogLine(const std::string& line, std::chrono::milliseconds timeout,
                                       const std::filesystem::path& exclude = {}) const;
  std::vector<std::filesystem::path> LogFiles() const;

  // The sandbox's $TMPDIR, and the folder of its own the stub keeps its
  // work in there, made as the stub makes it when missing (mode 0700, its
  // user's), so that a test can put files there before a stub starts.
  const std::filesystem::path& tmp() const { return tmp_; }
  std::filesystem::path privateTmp() const;
  std::filesystem::path home() const { return root_.path() / "home"; }
  const std::string& display() const { return display_; }

 private:
  void LendToNobody();

  TempDir root_;
  std::filesystem::path tmp_;
  std::string display_;
  std::vector<std::string> runAs_;  // the command prefix that starts a stub as its user
  uid_t uid_;                       // that user
  gid_t gid_;
};

int CountOccurrences(const std::string& text, const std::string& needle);

}  // namespace test
