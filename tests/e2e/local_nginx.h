#pragma once
// A private nginx on 127.0.0.1 serving one folder at full speed and, below
// /paced/, at 2 MB/s per connection, as tools/local-nginx.sh does. It can be
// stopped and started again on the same port, and its access log tells what
// every request asked for and received. Started by root, nginx serves as
// "nobody", who must be able to read the folder.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/child_process.h"
#include "fixtures/temp_dir.h"

namespace test {

struct ServedRequest {
  std::string method;
  std::string uri;
  std::string range;  // the Range header, "-" when there was none
  int status = 0;
  std::int64_t bytesSent = 0;  // headers and body
};

class LocalNginx {
 public:
  // Starts on a free port; port() is 0 when it could not.
  explicit LocalNginx(std::filesystem::path www);
  ~LocalNginx();
  LocalNginx(const LocalNginx&) = delete;
  LocalNginx& operator=(const LocalNginx&) = delete;

  // Again on the same port after Stop(); false when it does not answer.
  bool Start();
  // A fast shutdown: open connections are cut at once.
  void Stop();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/" + path
  std::string Url(const std::string& path) const;
  // Every request finished so far, over all starts, in order.
  std::vector<ServedRequest> AccessLog() const;

 private:
  bool StartOn(int port);

  TempDir state_;
  std::filesystem::path www_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace test
