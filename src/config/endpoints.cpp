/*
 * Keeps one process-wide Endpoints value behind a mutex, starting from compiled-in defaults.
 * GetEndpoints hands out copies. LoadEndpointsXml builds a new value from the current one plus the
 * document and swaps it in whole. PointAllEndpointsAt rewrites every URL field in place, and
 * ResetEndpoints restores the defaults, including empty anchors. kEntries maps the document's
 * endpoint names to fields for both the loader and PointAllEndpointsAt.
 */
#include "config/endpoints.h"

#include <tinyxml2.h>

#include <mutex>

namespace {

Endpoints Defaults() {
  Endpoints e;
  e.updateServer = "https://update.brisko.example";
  e.updateServerChina = "https://update.brisko.example.cn";
  e.productAlert = "https://alert.brisko.example";
  e.logUpload = "https://logupload.brisko.example";
  e.logService = "https://log.brisko.example";
  e.baseUrlFileSite = "https://www.brisko.example";
  e.analyticsCollector = "https://collector.brisko.example";
  e.analyticsTestCollector = "https://collector-test.brisko.example";
  e.ga4Collection = "https://www.google-analytics.com";
  e.supportService = "https://support.brisko.example";
  e.geolocation = "https://geo.brisko.example";
  return e;
}

// Function-local statics are built on first use, so they are ready whatever the order of static
// initialisation across files.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

Endpoints& Current() {
  static Endpoints current = Defaults();
  return current;
}

struct Entry {
  std::string_view name;
  std::string Endpoints::*field;
};
// Each of the eleven URL fields appears once. The anchor fields are not listed, so names cannot
// set them and PointAllEndpointsAt leaves them alone.
constexpr Entry kEntries[] = {
    {"update_server", &Endpoints::updateServer},
    {"update_server_china", &Endpoints::updateServerChina},
    {"product_alert", &Endpoints::productAlert},
    {"log_upload", &Endpoints::logUpload},
    {"log_service", &Endpoints::logService},
    {"base_url_file_site", &Endpoints::baseUrlFileSite},
    {"analytics_collector", &Endpoints::analyticsCollector},
    {"analytics_test_collector", &Endpoints::analyticsTestCollector},
    {"ga4_collection", &Endpoints::ga4Collection},
    {"support_service", &Endpoints::supportService},
    {"geolocation", &Endpoints::geolocation},
};

// A linear search; an unknown name gives null, which the loader skips.
std::string* Field(Endpoints& e, std::string_view name) {
  for (const Entry& entry : kEntries) {
    if (entry.name == name) return &(e.*entry.field);
  }
  return nullptr;
}

// Callers append paths that start with "/".
std::string WithoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// An empty element names nothing.
std::vector<std::string> SigningAnchors(const tinyxml2::XMLElement& root) {
  std::vector<std::string> anchors;
  for (const tinyxml2::XMLElement* anchor = root.FirstChildElement("SigningAnchor"); anchor;
       anchor = anchor->NextSiblingElement("SigningAnchor")) {
    // Anchors are kept in document order.
    if (anchor->GetText()) anchors.emplace_back(anchor->GetText());
  }
  return anchors;
}

}  // namespace

Endpoints GetEndpoints() {
  std::lock_guard<std::mutex> guard(Lock());
  return Current();
}

// The parse and the merge run without the lock. The lock is taken only to read the starting value
// and to swap in the result.
bool LoadEndpointsXml(std::string_view xml, std::string* error) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
    if (error) *error = doc.ErrorStr();
    return false;
  }
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (!root || std::string_view(root->Name()) != "Endpoints") {
    if (error) *error = "the root element is not Endpoints";
    return false;
  }
  // Starting from the current values means any endpoint the document does not name keeps its URL.
  Endpoints loaded = GetEndpoints();
  for (const tinyxml2::XMLElement* item = root->FirstChildElement("Endpoint"); item;
       item = item->NextSiblingElement("Endpoint")) {
    const char* name = item->Attribute("name");
    const char* url = item->Attribute("url");
    std::string* field = name ? Field(loaded, name) : nullptr;
    // An entry without a name, with an unknown name, or with a missing or empty url is ignored.
    // When a name repeats, the last entry wins.
    if (field && url && *url) *field = WithoutTrailingSlash(url);
  }
  // Only the first TrustAnchor is read, and one with no text clears the extra CA.
  if (const tinyxml2::XMLElement* anchor = root->FirstChildElement("TrustAnchor")) {
    loaded.trustAnchorPem = anchor->GetText() ? anchor->GetText() : "";
  }
  // The signing list is replaced as a whole, and only when at least one SigningAnchor element
  // exists; otherwise the previous list stays.
  if (root->FirstChildElement("SigningAnchor")) loaded.signingAnchorPems = SigningAnchors(*root);
  std::lock_guard<std::mutex> guard(Lock());
  Current() = std::move(loaded);
  return true;
}

void ResetEndpoints() {
  std::lock_guard<std::mutex> guard(Lock());
  Current() = Defaults();
}

void PointAllEndpointsAt(std::string_view baseUrl) {
  std::lock_guard<std::mutex> guard(Lock());
  // Every URL field gets the same base with its trailing slashes removed.
  for (const Entry& entry : kEntries) Current().*entry.field = WithoutTrailingSlash(std::string(baseUrl));
}
