/*
 * Runs a throwaway nginx in the foreground as a child process, keeping its pid file, logs, temp
 * folders and generated configuration in a private temp dir. The constructor tries up to ten free
 * loopback ports. For each one, StartOn writes the config, launches nginx and polls until the pid
 * file exists and the port accepts a connection. It gives up when nginx exits or twenty seconds
 * pass. Start reuses the first port so URLs stay valid across a restart, and AccessLog reads the
 * custom log format back into ServedRequest records.
 */
#include "e2e/local_nginx.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr char kNginx[] = "/usr/sbin/nginx";
constexpr auto kStartLimit = 20s;
constexpr int kPortAttempts = 10;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port nobody listens on just now; nginx may still lose it to another
// program before it binds, which StartOn notices.
int UnusedPort() {
  // Binding to port 0 lets the kernel choose a free port. Closing the socket releases it again for
  // nginx.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int port = 0;
  // Any failure leaves the port at 0, which the constructor treats as no port found.
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  // A successful connect shows that something listens on the port.
  const bool connected =
      fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return connected;
}

std::string Config(const fs::path& state, const fs::path& www, int port) {
  const std::string s = state.string();
  // Every path nginx writes to lies inside the state folder. The log format writes space-separated
  // method, uri, quoted Range, status and bytes sent, which AccessLog reads back in that order.
  return "worker_processes 1;\n"
         "pid " + s + "/nginx.pid;\n"
         "error_log " + s + "/error.log;\n"
         "events { worker_connections 256; }\n"
         "http {\n"
         "  log_format road '$request_method $uri \"$http_range\" $status $bytes_sent';\n"
         "  access_log " + s + "/access.log road;\n"
         "  sendfile on;\n"
         "  default_type application/octet-stream;\n"
         "  client_body_temp_path " + s + "/body;\n"
         "  proxy_temp_path " + s + "/proxy;\n"
         "  fastcgi_temp_path " + s + "/fastcgi;\n"
         "  uwsgi_temp_path " + s + "/uwsgi;\n"
         "  scgi_temp_path " + s + "/scgi;\n"
         "  server {\n"
         "    listen 127.0.0.1:" + std::to_string(port) + ";\n"
         "    root " + www.string() + ";\n"
         "    location /paced/ {\n"
         "      alias " + www.string() + "/;\n"
         "      limit_rate 2m;\n"
         "    }\n"
         "  }\n"
         "}\n";
}

}  // namespace

LocalNginx::LocalNginx(fs::path www) : www_(std::move(www)) {
  // The loop ends at the first port that starts, because `port_` becomes nonzero.
  for (int attempt = 0; attempt < kPortAttempts && port_ == 0; ++attempt) {
    const int port = UnusedPort();
    if (port != 0 && StartOn(port)) port_ = port;
  }
}

LocalNginx::~LocalNginx() { Stop(); }

bool LocalNginx::Start() { return port_ != 0 && StartOn(port_); }

void LocalNginx::Stop() {
  if (!process_) return;
  process_->Signal(SIGTERM);
  process_->WaitForExit(10s);
  process_.reset();  // kills it if the fast shutdown did not end it
}

// nginx writes its pid file only once it has bound its port.
bool LocalNginx::StartOn(int port) {
  // Stopping first means a restart never leaves the earlier nginx running.
  Stop();
  const fs::path pidFile = state_.path() / "nginx.pid";
  // A pid file left by the previous run would otherwise count as ready before the new process has
  // bound the port.
  fs::remove(pidFile);
  WriteFile(state_.path() / "nginx.conf", Config(state_.path(), www_, port));
  // "daemon off;" keeps nginx in the foreground, so ChildProcess signals and waits on the server
  // itself.
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{kNginx, "-p", state_.str(), "-e", state_.File("error.log"), "-c",
                               state_.File("nginx.conf"), "-g", "daemon off;"},
      std::map<std::string, std::string>{}, std::string(), state_.File("stderr.txt"));
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    // A result here means nginx has already exited, for example after losing the port to another
    // program, so polling stops.
    if (process_->WaitForExit(0ms).has_value()) break;
    if (fs::exists(pidFile) && Accepts(port)) return true;
    std::this_thread::sleep_for(20ms);
  }
  // Cleans up after a failed start. The constructor then tries another port.
  Stop();
  return false;
}

std::string LocalNginx::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::vector<ServedRequest> LocalNginx::AccessLog() const {
  std::vector<ServedRequest> requests;
  std::istringstream lines(ReadFile(state_.path() / "access.log"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    ServedRequest request;
    // A line such as `GET /a.bin "bytes=0-99" 206 400` fills all five fields. A line that does not
    // parse leaves the stream failed and is skipped.
    fields >> request.method >> request.uri >> request.range >> request.status >> request.bytesSent;
    if (request.range.size() >= 2) {
      // "\"-\"" becomes "-" and "\"bytes=0-99\"" becomes "bytes=0-99".
      request.range = request.range.substr(1, request.range.size() - 2);  // unquoted
    }
    if (fields) requests.push_back(request);
  }
  return requests;
}

}  // namespace test
