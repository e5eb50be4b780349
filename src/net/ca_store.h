#pragma once
// Where the running system keeps the CA certificates HTTPS is checked
// against. Distributions disagree on the place, and a libcurl built into
// the program carries no default, so every transfer asks here: the file
// and folder named by SSL_CERT_FILE and SSL_CERT_DIR (OpenSSL's own
// variables) when they exist, else the first bundle and the hashed folder
// of the places Debian, Ubuntu, Arch, Fedora, RHEL, openSUSE and the rest
// use. Empty members when there is none.

#include <string>

struct CaStore {
  std::string bundle;  // one PEM file of all anchors
  std::string folder;  // certificates by subject hash
};

// `root` prefixes the system's places (tests lay out a distribution in a
// temporary folder); the variables are taken as they are.
CaStore FindCaStore(const std::string& root = "");
