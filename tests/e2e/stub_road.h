#pragma once
// The whole road of a product stub on one machine: a private nginx serving
// the signed demo package (and copies made from it), stub-server answering
// the update query and taking the events, and a product stub made from the
// shipped skin that sends every service to stub-server and trusts the demo
// signing CA, run as a desktop user on the sandbox's X server.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "e2e/desktop_user.h"
#include "e2e/local_nginx.h"
#include "fixtures/child_process.h"
#include "fixtures/temp_dir.h"
#include "server/stub_server.h"
#include "startup/stub_sandbox.h"

namespace test {

class StubRoad {
 public:
  StubRoad();

  // A copy of the demo package served as `name`, for the test to spoil.
  std::filesystem::path Serve(const std::string& name);
  // The update query's answer sends the stub to `path` on nginx, announcing
  // the demo package's MD5 and size.
  void Offer(const std::string& path);
  std::int64_t packageSize() const { return packageSize_; }

  std::unique_ptr<ChildProcess> StartStub() const { return sandbox_.Start(stub_); }

  // The package the stub downloads and its task-information file.
  std::filesystem::path package() const;
  std::filesystem::path taskInfo() const;
  // Where the product lands, below the desktop user's home.
  std::filesystem::path productFolder() const;

  // The installed product's process once it runs; 0 when none ran within `limit`.
  pid_t AwaitProduct(std::chrono::seconds limit) const;
  // True once no process named like the product is left on the machine,
  // ended ones not yet reaped included: the stub refuses to install while
  // one is (another road's product, which closes by itself in seconds).
  bool AwaitNoProductName(std::chrono::seconds limit) const;
  // Ends a product that the stub started; false when it outlives the request.
  bool EndProduct(pid_t pid) const;

  const StubSandbox& sandbox() const { return sandbox_; }
  LocalNginx& nginx() { return nginx_; }
  const DesktopUser& user() const { return user_; }

 private:
  StubSandbox sandbox_{StubSandbox::User::kDesktop};
  TempDir site_;
  std::filesystem::path www_;
  LocalNginx nginx_;
  StubServer server_;
  DesktopUser user_;
  std::filesystem::path stub_;
  std::string packageMd5_;
  std::int64_t packageSize_ = 0;
};

}  // namespace test
