// The CA store is found where each distribution keeps it, and OpenSSL's
// variables name another one.
#include "net/ca_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"

namespace {

// One distribution's layout: the files and folders created under the test root, and the bundle and
// folder FindCaStore must report for them, each given as an absolute path below the root, with ""
// meaning that field must come back empty.
struct Layout {
  const char* system;
  std::vector<std::string> files;    // laid out below the root
  std::vector<std::string> folders;  // likewise
  const char* bundle;                // expected, below the root; "" for none
  const char* folder;
};

// The two ScopedEnv members hold SSL_CERT_FILE and SSL_CERT_DIR unset (nullopt) for every test, so
// the machine's own settings cannot steer FindCaStore.
class CaStoreTest : public ::testing::Test {
 protected:
  test::ScopedEnv file_{"SSL_CERT_FILE", std::nullopt};
  test::ScopedEnv folder_{"SSL_CERT_DIR", std::nullopt};
  test::TempDir root_;
};

TEST_F(CaStoreTest, FindsEachDistributionsPlace) {
  // In the Fedora layout both files exist and the etc/pki/tls one is expected; with only the
  // extracted bundle present, that one is taken. A folder sitting at a bundle's name is not taken
  // as a bundle.
  const Layout layouts[] = {
      {"Debian", {"etc/ssl/certs/ca-certificates.crt"}, {}, "/etc/ssl/certs/ca-certificates.crt",
       "/etc/ssl/certs"},
      {"Fedora",
       {"etc/pki/tls/certs/ca-bundle.crt", "etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"}, {},
       "/etc/pki/tls/certs/ca-bundle.crt", ""},
      {"RHEL without the link", {"etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"}, {},
       "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", ""},
      {"openSUSE", {"etc/ssl/ca-bundle.pem"}, {"etc/ssl/certs"}, "/etc/ssl/ca-bundle.pem",
       "/etc/ssl/certs"},
      {"a folder only", {}, {"etc/ssl/certs"}, "", "/etc/ssl/certs"},
      {"a folder where the bundle belongs", {}, {"etc/ssl/ca-bundle.pem"}, "", ""},
      {"nothing", {}, {}, "", ""},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.system);
    // Each layout starts from an empty etc, so files left by the previous layout cannot satisfy
    // this one.
    std::filesystem::remove_all(root_.path() / "etc");
    for (const std::string& file : layout.files) root_.Write(file, "pem");
    for (const std::string& folder : layout.folders) {
      std::filesystem::create_directories(root_.path() / folder);
    }
    const CaStore store = FindCaStore(root_.str());
    // Maps an expected place to the path under the root, for example "/etc/ssl/certs" to
    // root_.str() + "/etc/ssl/certs", and maps "" to "".
    const auto expected = [&](const char* place) { return *place ? root_.str() + place : ""; };
    EXPECT_EQ(store.bundle, expected(layout.bundle));
    EXPECT_EQ(store.folder, expected(layout.folder));
  }
}

TEST_F(CaStoreTest, VariablesComeFirstWhenTheyNameWhatIsThere) {
  root_.Write("etc/ssl/certs/ca-certificates.crt", "pem");
  const std::string own = root_.Write("own/bundle.pem", "pem").string();
  const std::string ownFolder = (root_.path() / "own").string();
  {
    test::ScopedEnv file("SSL_CERT_FILE", own);
    test::ScopedEnv folder("SSL_CERT_DIR", ownFolder);
    const CaStore store = FindCaStore(root_.str());
    EXPECT_EQ(store.bundle, own);
    EXPECT_EQ(store.folder, ownFolder);
  }
  // The first pair of variables went out of scope at the closing brace. These name a missing file
  // and a file where a folder belongs, so both are passed over and the Debian bundle written at
  // the start is reported.
  test::ScopedEnv file("SSL_CERT_FILE", root_.File("missing.pem"));
  test::ScopedEnv folder("SSL_CERT_DIR", own);  // a file, not a folder
  const CaStore store = FindCaStore(root_.str());
  EXPECT_EQ(store.bundle, root_.str() + "/etc/ssl/certs/ca-certificates.crt");
  EXPECT_EQ(store.folder, root_.str() + "/etc/ssl/certs");
}

}  // namespace
