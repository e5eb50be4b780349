/*
 * Every web-log test gets a temporary tree with a work directory, made current, and a Logs folder,
 * a registry store rooted in that tree, proxy variables unset, and endpoints that map each service
 * name to a path prefix on one local test server. Helpers install handlers on that server (a fixed
 * answer, a hang, a cut-off answer), pick recorded requests by path, and write or read the machine
 * record under SOFTWARE\GuidGuidold. The destructor sets ending_ so hanging handlers stop waiting,
 * then resets the endpoints and the registry root.
 */
#include "web_log_fixture.h"

#include <chrono>
#include <thread>

#include "config/endpoints.h"
#include "fixtures/sanitizer_slowdown.h"
#include "platform/registry_store.h"
#include "platform/utf8.h"

namespace weblog_test {

HttpClientOptions FastClientOptions(const std::wstring& logFolder) {
  HttpClientOptions options;
  // Both timeouts are 500 ms times kSanitizerSlowdown, short enough that hangs and closed ports
  // fail fast in tests.
  options.connectTimeout = std::chrono::milliseconds(500) * test::kSanitizerSlowdown;
  options.totalTimeout = std::chrono::milliseconds(500) * test::kSanitizerSlowdown;
  options.logFolder = logFolder;
  return options;
}

WebLogTest::WebLogTest() : work_(dir_.path() / "work"), logs_(dir_.path() / "Logs") {
  // Each proxy variable is cleared and kept in noProxies_ for the fixture's lifetime, so libcurl
  // goes straight to the local server.
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                           "no_proxy", "NO_PROXY"}) {
    noProxies_.push_back(std::make_unique<test::ScopedEnv>(name, std::nullopt));
  }
  std::filesystem::create_directories(work_);
  std::filesystem::create_directories(logs_);
  currentDirectory_ = std::make_unique<test::ScopedCurrentDirectory>(work_);
  // The record lives under the temporary tree; the destructor sets the root back to an empty path.
  platform::RegistryStore::SetRootForTesting(dir_.WFile("registry"));
  const std::pair<const char*, const char*> endpoints[] = {
      {"log_service", "/log"},
      {"base_url_file_site", "/site"},
      {"analytics_collector", "/analytics"},
      {"analytics_test_collector", "/analytics-test"},
      {"ga4_collection", "/ga"},
      {"support_service", "/support"},
      {"geolocation", "/geo"}};
  std::string xml = "<Endpoints>";
  for (const auto& [name, prefix] : endpoints) {
    // Each endpoint is the server's URL plus its prefix, so tests tell services apart by request
    // path, e.g. "/log/QueryUser".
    xml += "<Endpoint name=\"" + std::string(name) + "\" url=\"" + server_.url(prefix) + "\"/>";
  }
  xml += "</Endpoints>";
  std::string error;
  EXPECT_TRUE(LoadEndpointsXml(xml, &error)) << error;
}

WebLogTest::~WebLogTest() {
  ending_ = true;
  ResetEndpoints();
  platform::RegistryStore::SetRootForTesting(L"");
}

std::unique_ptr<WebLog> WebLogTest::MakeWebLog() {
  const std::wstring logFolder = platform::FromUtf8(logs_.string());
  return std::make_unique<WebLog>(
      WebLog::Settings{FastClientOptions(logFolder), FastClientOptions(logFolder)});
}

// Keeps, in recorded order, the requests whose path equals the argument exactly; the query is not
// part of the path.
std::vector<test::RecordedRequest> WebLogTest::RequestsTo(const std::string& path) const {
  std::vector<test::RecordedRequest> matching;
  for (test::RecordedRequest& request : server_.requests()) {
    if (request.path == path) matching.push_back(std::move(request));
  }
  return matching;
}

void WebLogTest::Answer(const std::string& method, const std::string& path, int status,
                        const std::string& body) {
  server_.Handle(method, path,
                 [status, body](const httplib::Request&, httplib::Response& response) {
                   response.status = status;
                   response.set_content(body, "text/plain");
                 });
}

void WebLogTest::Hang(const std::string& method, const std::string& path) {
  server_.Handle(method, path, [this](const httplib::Request&, httplib::Response& response) {
    // Waits up to 20 s, checking ending_ every 10 ms, so the fixture's destructor can release it
    // early.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ending_ && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    response.status = 204;
  });
}

// The provider announces 100 bytes and returns false on its first call without writing, so the
// answer ends short of its declared length.
void WebLogTest::CloseMidAnswer(const std::string& method, const std::string& path) {
  server_.Handle(method, path, [](const httplib::Request&, httplib::Response& response) {
    response.status = 200;
    response.set_content_provider(
        100, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
  });
}

void WebLogTest::WriteRecord(const std::string& guid, const std::string& userId) {
  using platform::FromUtf8;
  // Both values go under LocalMachine at SOFTWARE\GuidGuidold, the key RecordValue reads.
  const auto hive = platform::RegistryHive::LocalMachine;
  ASSERT_TRUE(platform::RegistryStore::WriteString(hive, L"SOFTWARE\\GuidGuidold", L"guid",
                                                   FromUtf8(guid)));
  ASSERT_TRUE(platform::RegistryStore::WriteString(hive, L"SOFTWARE\\GuidGuidold", L"user_id",
                                                   FromUtf8(userId)));
}

std::optional<std::string> WebLogTest::RecordValue(const wchar_t* name) const {
  const auto value = platform::RegistryStore::ReadString(platform::RegistryHive::LocalMachine,
                                                         L"SOFTWARE\\GuidGuidold", name);
  // An absent value gives nullopt, distinct from an empty string.
  if (!value) return std::nullopt;
  return platform::ToUtf8(*value);
}

}  // namespace weblog_test
