/*
 * Finds CA certificates by probing candidate paths with stat and keeping the first one that exists
 * with the wanted type. The environment variables are checked first, and each member falls back to
 * the list on its own, so SSL_CERT_FILE alone still lets the folder come from kFolders.
 */
#include "net/ca_store.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

constexpr const char* kBundles[] = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Arch, Gentoo
    "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL, CentOS
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // Fedora, RHEL without the link
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/etc/ssl/certs/ca-bundle.crt",                       // NixOS
    "/etc/ssl/cert.pem",                                  // Alpine, Arch
};
constexpr const char* kFolders[] = {"/etc/ssl/certs"};

bool Has(const std::string& path, mode_t type) {
  struct stat info {};
  // stat follows links, so a link to a regular file counts as a bundle. S_IFMT masks off the
  // permission bits before the type is compared.
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

std::string Variable(const char* name, mode_t type) {
  const char* value = std::getenv(name);
  // A variable that names a missing path, or a folder where a file is wanted, counts as unset.
  return value != nullptr && Has(value, type) ? value : "";
}

template <std::size_t N>
std::string FirstOf(const std::string& root, const char* const (&places)[N], mode_t type) {
  for (const char* place : places) {
    // The order of the list is its priority: when both Debian's and Alpine's file exist, Debian's
    // is used.
    if (Has(root + place, type)) return root + place;
  }
  return "";
}

}  // namespace

CaStore FindCaStore(const std::string& root) {
  CaStore store{Variable("SSL_CERT_FILE", S_IFREG), Variable("SSL_CERT_DIR", S_IFDIR)};
  if (store.bundle.empty()) store.bundle = FirstOf(root, kBundles, S_IFREG);
  if (store.folder.empty()) store.folder = FirstOf(root, kFolders, S_IFDIR);
  return store;
}
