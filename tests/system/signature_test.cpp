/*
 * Builds throwaway certificate chains with OpenSSL, appends detached CMS signatures to a payload
 * behind a 40-byte trailer, and checks how VerifyEmbeddedSignature, CheckEmbeddedSignature and
 * AllowsCodeSigning judge each file. Certs() makes every key and certificate once, and all tests
 * share them. Before each test the fixture loads an endpoints document that names the test CA as
 * signing anchor, and it resets the endpoints afterwards. The table tests write one file per case,
 * choose where the anchor comes from, then compare the verdict, the result code and the exact
 * single log line or message. The stubctl tests run that separate program on files in a temp
 * folder and check its exit code, its output and what it leaves on disk.
 */
#include "system/signature.h"

#include <gtest/gtest.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/endpoints.h"
#include "fixtures/log_capture.h"
#include "fixtures/run_command.h"
#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "platform/utf8.h"

namespace {

// A unique_ptr whose deleter is the free function itself, held as a stateless type: calling the
// integral_constant converts it to the function pointer, so Owned stays one pointer wide and each
// OpenSSL object is released by its own free function.
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

// Holds borrowed certificates: frees the stack only.
void FreeStack(STACK_OF(X509) * stack) { sk_X509_free(stack); }

// 28 bytes; with the 12-byte record before it, this makes the 40-byte trailer that the stubctl
// test reads back.
constexpr std::string_view kMagic = "~Module signature appended~\n";

// Turns any failed OpenSSL step in the helpers into an exception, which fails the running test
// instead of letting it carry on with a null object.
void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("signature test: ") + what);
}

struct Identity {
  Owned<EVP_PKEY, EVP_PKEY_free> key;
  Owned<X509, X509_free> cert;

  // The PEM text lives inside the memory BIO, so it is copied into the string before the BIO is
  // freed at scope end.
  std::string CertPem() const {
    Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    Require(PEM_write_bio_X509(bio.get(), cert.get()) == 1, "certificate PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
  }
  // No cipher and no passphrase, so the written key file loads without one.
  std::string KeyPem() const {
    Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    Require(PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                     nullptr) == 1,
            "key PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
  }
};

// A certificate for `commonName`, issued by `issuer` or by itself when null,
// for a new key or for the key of `sameKeyAs` (a cross-signed twin), with
// the extended key usage `usage` (OpenSSL's text form) when not null.
Identity MakeIdentity(const char* commonName, const Identity* issuer, bool isCa,
                      const Identity* sameKeyAs = nullptr, const char* usage = nullptr) {
  // The shared key gets an extra reference first, because the new Identity's Owned frees one
  // reference on destruction while the original keeps its own.
  if (sameKeyAs) Require(EVP_PKEY_up_ref(sameKeyAs->key.get()) == 1, "key reference");
  Identity made{Owned<EVP_PKEY, EVP_PKEY_free>(sameKeyAs ? sameKeyAs->key.get() : EVP_EC_gen("P-256")),
                Owned<X509, X509_free>(X509_new())};
  Require(made.key && made.cert, "allocation");
  X509* cert = made.cert.get();
  unsigned char serial[8];
  Require(RAND_bytes(serial, sizeof serial) == 1, "serial");
  // Clears the top bit so the random 8-byte serial encodes as a positive DER integer with no extra
  // leading zero byte.
  serial[0] &= 0x7F;
  Owned<BIGNUM, BN_free> number(BN_bin2bn(serial, sizeof serial, nullptr));
  Require(number && BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert)), "serial");
  // Version numbers are zero-based, so 2 makes a v3 certificate, which the extensions below
  // require.
  X509_set_version(cert, 2);
  // Valid from one hour ago (-3600 s) to one day ahead (86400 s), so a check made right after
  // creation falls well inside the window.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, made.key.get());
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // A self-signed certificate names itself as issuer and is signed with its own key below.
  X509* issuerCert = issuer ? issuer->cert.get() : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context gets both certificates so the subject key identifier "hash" can be computed from
  // the new certificate's key.
  X509V3_set_ctx(&context, issuerCert, cert, nullptr, nullptr, 0);
  // CA certificates may only sign certificates and leaf ones only sign data; both constraints are
  // marked critical, so a verifier must honour them.
  std::vector<std::pair<int, const char*>> extensions = {
      {NID_basic_constraints, isCa ? "critical,CA:TRUE" : "critical,CA:FALSE"},
      {NID_key_usage, isCa ? "critical,keyCertSign" : "critical,digitalSignature"},
      {NID_subject_key_identifier, "hash"}};
  // The optional extended key usage is what the trust cases vary: "serverAuth,codeSigning" gives
  // webAndCode, and "anyExtendedKeyUsage" gives anyUsage.
  if (usage) extensions.emplace_back(NID_ext_key_usage, usage);
  for (const auto& [nid, value] : extensions) {
    Owned<X509_EXTENSION, X509_EXTENSION_free> extension(
        X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    Require(extension && X509_add_ext(cert, extension.get(), -1) == 1, "extension");
  }
  // Signed with the issuer's key when there is an issuer, otherwise with its own key, using
  // SHA-256.
  Require(X509_sign(cert, issuer ? issuer->key.get() : made.key.get(), EVP_sha256()) > 0, "sign");
  return made;
}

// The DER of a detached CMS signature over `content`, carrying `chain` too.
std::string SignDer(const std::string& content, const Identity& signer,
                    const std::vector<const Identity*>& chain = {}) {
  // Only the stack is owned here; the certificates stay owned by their Identity objects.
  Owned<STACK_OF(X509), FreeStack> extra(sk_X509_new_null());
  for (const Identity* identity : chain) sk_X509_push(extra.get(), identity->cert.get());
  // The memory BIO reads the string in place, so content must outlive it, which it does within
  // this call.
  Owned<BIO, BIO_free_all> in(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
  Owned<CMS_ContentInfo, CMS_ContentInfo_free> cms(CMS_sign(
      signer.cert.get(), signer.key.get(), extra.get(), in.get(), CMS_DETACHED | CMS_BINARY));
  Require(cms != nullptr, "CMS_sign");
  unsigned char* der = nullptr;
  // With a null output pointer, i2d allocates the buffer itself; it is freed with OPENSSL_free
  // once copied.
  const int length = i2d_CMS_ContentInfo(cms.get(), &der);
  Require(length > 0, "DER");
  std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return bytes;
}

// Written out byte by byte here rather than through the library, so that a
// wrong layout on both sides cannot pass.
std::string Trailer(std::uint32_t length) {
  // Twelve bytes: byte 2 is 2, bytes 8 to 11 hold the DER length big-endian, and the rest are
  // zero; a length of 1000, for example, gives 00 00 03 E8 at bytes 8..11.
  std::string record(12, '\0');
  record[2] = 2;
  record[8] = static_cast<char>(length >> 24);
  record[9] = static_cast<char>(length >> 16);
  record[10] = static_cast<char>(length >> 8);
  record[11] = static_cast<char>(length);
  // 12 record bytes plus the 28-byte magic make 40.
  return record + std::string(kMagic);
}

// The layout is content, then the DER signature, then the trailer, whose length counts only the
// DER.
std::string Signed(const std::string& content, const std::string& der) {
  return content + der + Trailer(static_cast<std::uint32_t>(der.size()));
}

// 31 bytes of script text plus 70000 filler bytes, 70031 in all.
const std::string kContent = "#!/bin/sh\necho package payload\n" + std::string(70000, 'x');

struct Certificates {
  // Members are built in declaration order, so each issuer exists before the certificates it
  // signs: ca comes first, intermediate precedes leaf, and loopRootA precedes loopB.
  Identity ca = MakeIdentity("signature test CA", nullptr, true);
  Identity intermediate = MakeIdentity("signature test intermediate", &ca, true);
  Identity signer = MakeIdentity("signature test signer", &ca, false);  // no extended key usage
  Identity codeSigner =
      MakeIdentity("signature test code signer", &ca, false, nullptr, "codeSigning");
  Identity webServer = MakeIdentity("signature test web server", &ca, false, nullptr, "serverAuth");
  Identity webAndCode =
      MakeIdentity("signature test web and code", &ca, false, nullptr, "serverAuth,codeSigning");
  Identity anyUsage =
      MakeIdentity("signature test any usage", &ca, false, nullptr, "anyExtendedKeyUsage");
  Identity otherCa = MakeIdentity("signature test other CA", nullptr, true);
  Identity leaf = MakeIdentity("signature test leaf", &intermediate, false);
  Identity stranger = MakeIdentity("signature test stranger", nullptr, false);
  // Two CAs that cross-sign each other, neither trusted: loopA is issued by
  // loopB and loopB by loopA (through loopRootA, loopA's self-signed twin).
  Identity loopRootA = MakeIdentity("signature test loop A", nullptr, true);
  // loopB is signed with loopRootA's key, which loopA shares along with its name, so loopA also
  // passes as loopB's issuer.
  Identity loopB = MakeIdentity("signature test loop B", &loopRootA, true);
  // Same key and name as loopRootA, but issued by loopB; loopRootA is never carried, so the chain
  // loopSigner, loopA, loopB, loopA circles without reaching a self-signed root.
  Identity loopA = MakeIdentity("signature test loop A", &loopB, true, &loopRootA);
  Identity loopSigner = MakeIdentity("signature test loop signer", &loopA, false);
};

// Built once on first call and shared by every test; if Require throws during construction, the
// static stays unbuilt and the next call tries again.
const Certificates& Certs() {
  static const Certificates certificates;
  return certificates;
}

// Replaces only the first %s; a pattern without one, such as kNotTrusted, comes back unchanged.
std::string Format(const std::string& pattern, const std::string& path) {
  const std::size_t at = pattern.find("%s");
  return at == std::string::npos ? pattern : pattern.substr(0, at) + path + pattern.substr(at + 2);
}

constexpr const char* kVerified = "The file \"%s\" is signed and the signature was verified.";
constexpr const char* kNotSigned = "The file \"%s\" is not signed.";
constexpr const char* kNotTrusted = "The signature is present, but not trusted.";
constexpr const char* kUnknown =
    "An unknown error occurred trying to verify the signature of the \"%s\" file.";

// kEndpoints keeps the endpoints loaded in SetUp, whose signing anchor is the test CA; kCaller
// clears them and passes that CA's PEM as an argument; kNone clears them and passes an empty
// anchor.
enum class Anchor { kEndpoints, kCaller, kNone };

struct Case {
  const char* name;
  // Makes the file to check inside the folder and returns its path.
  std::function<std::filesystem::path(const test::TempDir&)> make;
  Anchor anchor;
  std::uint32_t result;
  // Pattern for the expected message, in which %s becomes the file's path.
  const char* message;
};

std::filesystem::path WriteFile(const test::TempDir& dir, const std::string& bytes) {
  // Every case writes the same name, each in its own fresh folder.
  return dir.Write("package.run", bytes);
}

// Rows whose trailer is found but whose length or DER is unusable expect kUnknown with the path;
// rows with no complete trailer (an empty file, the 28-byte magic alone, a folder, a missing path)
// expect kNotSigned.
const Case kCases[] = {
    {"valid with the endpoints' signing anchor",
     [](const test::TempDir& d) {
       return WriteFile(d, Signed(kContent, SignDer(kContent, Certs().signer)));
     },
     Anchor::kEndpoints, kSignatureVerified, kVerified},
    {"valid through a carried intermediate, caller's anchor",
     [](const test::TempDir& d) {
       // The leaf is issued by the intermediate, so it verifies only because the signature carries
       // the intermediate and the caller passes the CA.
       return WriteFile(d, Signed(kContent, SignDer(kContent, Certs().leaf, {&Certs().intermediate})));
     },
     Anchor::kCaller, kSignatureVerified, kVerified},
    {"intermediate not carried",
     [](const test::TempDir& d) {
       // The same leaf without the intermediate, so no chain to the CA can be built.
       return WriteFile(d, Signed(kContent, SignDer(kContent, Certs().leaf)));
     },
     Anchor::kCaller, kTrustSubjectNotTrusted, kNotTrusted},
    {"valid signature without any extra anchor",
     [](const test::TempDir& d) {
       // The signature is correct, but with the endpoints cleared and an empty anchor, nothing
       // vouches for the CA.
       return WriteFile(d, Signed(kContent, SignDer(kContent, Certs().signer)));
     },
     Anchor::kNone, kTrustSubjectNotTrusted, kNotTrusted},
    {"signed by an untrusted key",
     [](const test::TempDir& d) {
       // A self-signed certificate unrelated to any anchor.
       return WriteFile(d, Signed(kContent, SignDer(kContent, Certs().stranger)));
     },
     Anchor::kEndpoints, kTrustSubjectNotTrusted, kNotTrusted},
    {"chain loop of two cross-signed CAs",
     [](const test::TempDir& d) {
       // Both loop CAs travel in the signature; the check must end as not trusted rather than keep
       // following the cycle.
       return WriteFile(d, Signed(kContent, SignDer(kContent, Certs().loopSigner,
                                                    {&Certs().loopA, &Certs().loopB})));
     },
     Anchor::kEndpoints, kTrustSubjectNotTrusted, kNotTrusted},
    {"unsigned", [](const test::TempDir& d) { return WriteFile(d, kContent); }, Anchor::kEndpoints,
     kTrustNoSignature, kNotSigned},
    {"tampered byte before the signature",
     [](const test::TempDir& d) {
       std::string bytes = Signed(kContent, SignDer(kContent, Certs().signer));
       // Flips the last content byte, the one right before the DER, so the digest no longer
       // matches while the trailer stays intact.
       bytes[kContent.size() - 1] ^= 1;
       return WriteFile(d, bytes);
     },
     Anchor::kEndpoints, kTrustBadDigest, "Error is: 0x80096010."},
    {"tampered first byte",
     [](const test::TempDir& d) {
       std::string bytes = Signed(kContent, SignDer(kContent, Certs().signer));
       // Flips the very first byte covered by the signature.
       bytes[0] ^= 1;
       return WriteFile(d, bytes);
     },
     Anchor::kEndpoints, kTrustBadDigest, "Error is: 0x80096010."},
    {"truncated trailer",
     [](const test::TempDir& d) {
       const std::string bytes = Signed(kContent, SignDer(kContent, Certs().signer));
       // Dropping the final newline breaks the magic, so the file no longer counts as signed at
       // all and gets kNotSigned, not kUnknown.
       return WriteFile(d, bytes.substr(0, bytes.size() - 1));
     },
     Anchor::kEndpoints, kTrustNoSignature, kNotSigned},
    {"length pointing outside the file",
     [](const test::TempDir& d) {
       const std::string der = SignDer(kContent, Certs().signer);
       // The content is 2 bytes, but the length claims der.size() + 3, so the signature would
       // start at (2 + d + 40) - 40 - (d + 3) = -1, one byte before the file; the trailer itself
       // is found, hence kUnknown.
       return WriteFile(d, "ab" + der + Trailer(static_cast<std::uint32_t>(der.size() + 3)));
     },
     Anchor::kEndpoints, kTrustNoSignature, kUnknown},
    {"length far outside a file of only the trailer",
     [](const test::TempDir& d) { return WriteFile(d, Trailer(0xFFFFFFFF)); }, Anchor::kEndpoints,
     kTrustNoSignature, kUnknown},
    {"zero length", [](const test::TempDir& d) { return WriteFile(d, kContent + Trailer(0)); },
     Anchor::kEndpoints, kTrustNoSignature, kUnknown},
    {"DER garbage",
     [](const test::TempDir& d) {
       const std::string garbage = "\x30\x82\x01\x00not a CMS structure at all";
       // Bytes that do not parse as CMS, under a trailer whose length fits them exactly, so the
       // failure comes from parsing and gives kUnknown.
       return WriteFile(d, kContent + garbage + Trailer(static_cast<std::uint32_t>(garbage.size())));
     },
     Anchor::kEndpoints, kTrustNoSignature, kUnknown},
    {"empty file", [](const test::TempDir& d) { return WriteFile(d, ""); }, Anchor::kEndpoints,
     kTrustNoSignature, kNotSigned},
    {"only the magic", [](const test::TempDir& d) { return WriteFile(d, std::string(kMagic)); },
     Anchor::kEndpoints, kTrustNoSignature, kNotSigned},
    {"directory", [](const test::TempDir& d) { return d.path(); }, Anchor::kEndpoints,
     kTrustNoSignature, kNotSigned},
    {"missing path", [](const test::TempDir& d) { return d.path() / "missing.run"; },
     Anchor::kEndpoints, kTrustNoSignature, kNotSigned},
};

// Wraps a CA's PEM in the element that LoadEndpointsXml reads as a signing anchor; several may sit
// side by side.
std::string SigningAnchor(const Identity& ca) {
  return "<SigningAnchor>" + ca.CertPem() + "</SigningAnchor>";
}

class SignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Every test starts with the test CA as the one signing anchor.
    ASSERT_TRUE(
        LoadEndpointsXml("<Endpoints>" + SigningAnchor(Certs().ca) + "</Endpoints>", &error))
        << error;
  }
  // Clears the loaded endpoints so no anchor carries over into the next test.
  void TearDown() override { ResetEndpoints(); }
};

TEST_F(SignatureTest, TableOfFiles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // The file is made before the endpoints may be cleared; making it only signs with Certs() and
    // does not read the endpoints.
    const std::filesystem::path file = c.make(dir);
    if (c.anchor != Anchor::kEndpoints) ResetEndpoints();
    const std::string anchor = c.anchor == Anchor::kCaller ? Certs().ca.CertPem() : std::string();
    // Capture starts right before the call, so the one expected line is the verify's own.
    test::LogCapture log;
    const bool verified =
        FuntionImpl::VerifyEmbeddedSignature(platform::FromUtf8(file.string()), anchor);
    const std::string message = Format(c.message, file.string());
    EXPECT_EQ(verified, c.result == kSignatureVerified);
    // The line starts with a space, shows the result as a signed decimal, then a comma and the
    // formatted message; any extra log line fails the vector comparison.
    const std::string expected = " VerifyEmbeddedSignature result is " +
                                 std::to_string(static_cast<std::int32_t>(c.result)) + ", " +
                                 message;
    EXPECT_EQ(log.lines(), std::vector<std::string>{expected});
    // Reloads the test CA anchor that the kCaller and kNone rows cleared, ready for the next row.
    SetUp();
  }
}

TEST_F(SignatureTest, LogsTheResultAsASignedDecimal) {
  test::TempDir dir;
  test::LogCapture log;
  // Called without an anchor argument on a path that does not exist, which the table expects to
  // give kTrustNoSignature.
  EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(dir.WFile("none")));
  ASSERT_EQ(log.lines().size(), 1u);
  // rfind at position 0 checks a prefix; the code has its top bit set, so as int32 it logs as a
  // negative number.
  EXPECT_EQ(log.lines()[0].rfind(" VerifyEmbeddedSignature result is -2146762496, ", 0), 0u);
}

TEST_F(SignatureTest, MessageIsCutAt256Characters) {
  test::TempDir dir;
  // Over 400 characters of path, so the formatted message runs past 256 and must come back as
  // exactly its first 256 characters.
  const std::filesystem::path file = dir.Write(std::string(200, 'a') + "/" + std::string(200, 'b'), kContent);
  const SignatureCheck check = CheckEmbeddedSignature(platform::FromUtf8(file.string()), {});
  EXPECT_EQ(check.result, kTrustNoSignature);
  EXPECT_EQ(check.message, Format(kNotSigned, file.string()).substr(0, 256));
}

// Who may vouch for a package's signer, and for which signers.
struct TrustCase {
  const char* name;
  // Functions rather than values, so Certs() runs when the test does, not while this table is
  // initialised.
  const Identity& (*signer)();
  std::string (*endpoints)();  // the children of <Endpoints>
  bool caInSystemStore;        // the system's TLS store holds the signer's CA
  bool verified;
};

// The expected verdicts: a <SigningAnchor> can vouch, in either position among several, but a
// <TrustAnchor> or the system store cannot; the signer needs either no extended key usage or one
// that lists codeSigning.
const TrustCase kTrustCases[] = {
    {"code signer under the signing anchor", []() -> const Identity& { return Certs().codeSigner; },
     [] { return SigningAnchor(Certs().ca); }, false, true},
    {"signer without extended key usage", []() -> const Identity& { return Certs().signer; },
     [] { return SigningAnchor(Certs().ca); }, false, true},
    {"web server that may also sign code", []() -> const Identity& { return Certs().webAndCode; },
     [] { return SigningAnchor(Certs().ca); }, false, true},
    {"web server certificate", []() -> const Identity& { return Certs().webServer; },
     [] { return SigningAnchor(Certs().ca); }, false, false},
    {"any extended key usage but code signing",
     []() -> const Identity& { return Certs().anyUsage; }, [] { return SigningAnchor(Certs().ca); },
     false, false},
    {"chains only to the TLS trust anchor", []() -> const Identity& { return Certs().codeSigner; },
     [] { return "<TrustAnchor>" + Certs().ca.CertPem() + "</TrustAnchor>"; }, false, false},
    {"chains only to the system store", []() -> const Identity& { return Certs().codeSigner; },
     [] { return std::string(); }, true, false},
    {"chains to the system store, another signing anchor",
     []() -> const Identity& { return Certs().codeSigner; },
     [] { return SigningAnchor(Certs().otherCa); }, true, false},
    {"no anchor named", []() -> const Identity& { return Certs().codeSigner; },
     [] { return std::string(); }, false, false},
    {"empty signing anchor", []() -> const Identity& { return Certs().codeSigner; },
     [] { return std::string("<SigningAnchor/>"); }, false, false},
    {"signing anchor that is no certificate",
     []() -> const Identity& { return Certs().codeSigner; },
     [] { return std::string("<SigningAnchor>not a PEM</SigningAnchor>"); }, false, false},
    {"two signing anchors, the second matches",
     []() -> const Identity& { return Certs().codeSigner; },
     [] { return SigningAnchor(Certs().otherCa) + SigningAnchor(Certs().ca); }, false, true},
    {"two signing anchors, the first matches",
     []() -> const Identity& { return Certs().codeSigner; },
     [] { return SigningAnchor(Certs().ca) + SigningAnchor(Certs().otherCa); }, false, true},
};

// What OpenSSL's default paths (the system's TLS store) make of `signer`.
bool SystemStoreVouchesFor(const Identity& signer) {
  // OpenSSL's default paths follow the SSL_CERT_FILE and SSL_CERT_DIR variables, which the caller
  // sets.
  Owned<X509_STORE, X509_STORE_free> store(X509_STORE_new());
  Owned<X509_STORE_CTX, X509_STORE_CTX_free> context(X509_STORE_CTX_new());
  // Short-circuits at the first failing step; each step returns 1 on success.
  const bool ok =
      store && context && X509_STORE_set_default_paths(store.get()) == 1 &&
      X509_STORE_CTX_init(context.get(), store.get(), signer.cert.get(), nullptr) == 1 &&
      X509_verify_cert(context.get()) == 1;
  // A failed check leaves errors queued; clearing them keeps later OpenSSL calls in the test from
  // seeing stale errors.
  ERR_clear_error();
  return ok;
}

TEST_F(SignatureTest, OnlyTheSigningAnchorsVouchAndOnlyForCodeSigners) {
  test::TempDir dir;
  // The simulated system store is one PEM file holding the test CA.
  const std::string systemCa = dir.Write("system/ca.pem", Certs().ca.CertPem()).string();
  // Writing a placeholder creates an empty folder, whose path then serves as a certificate
  // directory with no certificates in it.
  const std::string emptyDir = dir.Write("empty/.keep", "").parent_path().string();
  for (const TrustCase& c : kTrustCases) {
    SCOPED_TRACE(c.name);
    const Identity& signer = c.signer();
    const std::filesystem::path file =
        dir.Write("package.run", Signed(kContent, SignDer(kContent, signer)));
    // Endpoints from SetUp or from the previous case are cleared first, so only this case's
    // anchors count.
    ResetEndpoints();
    std::string error;
    ASSERT_TRUE(LoadEndpointsXml("<Endpoints>" + c.endpoints() + "</Endpoints>", &error)) << error;
    const test::ScopedEnv certFile("SSL_CERT_FILE",
                                   c.caInSystemStore ? systemCa : emptyDir + "/none");
    const test::ScopedEnv certDir("SSL_CERT_DIR", emptyDir);
    // The simulated system store must really vouch for the signer.
    ASSERT_EQ(SystemStoreVouchesFor(signer), c.caInSystemStore);

    // With an empty caller anchor, only the endpoints can supply one.
    const SignatureCheck check = CheckEmbeddedSignature(platform::FromUtf8(file.string()), {});
    EXPECT_EQ(check.verified, c.verified);
    EXPECT_EQ(check.result, c.verified ? kSignatureVerified : kTrustSubjectNotTrusted);
    // A verified signature gets the message with the path; a refusal gets the fixed not-trusted
    // text.
    EXPECT_EQ(check.message, c.verified ? Format(kVerified, file.string()) : kNotTrusted);
  }
}

TEST(AllowsCodeSigning, OnlyWithoutExtendedKeyUsageOrWithCodeSigning) {
  // A certificate with no extended key usage counts as allowed; one that lists usages must name
  // codeSigning, and anyExtendedKeyUsage or a null certificate is refused.
  EXPECT_TRUE(AllowsCodeSigning(Certs().signer.cert.get()));
  EXPECT_TRUE(AllowsCodeSigning(Certs().codeSigner.cert.get()));
  EXPECT_TRUE(AllowsCodeSigning(Certs().webAndCode.cert.get()));
  EXPECT_FALSE(AllowsCodeSigning(Certs().webServer.cert.get()));
  EXPECT_FALSE(AllowsCodeSigning(Certs().anyUsage.cert.get()));
  EXPECT_FALSE(AllowsCodeSigning(nullptr));
}

// dir is declared first, so it exists when the members below write into it, leaving three files.
struct StubctlFiles {
  test::TempDir dir;
  std::string key = dir.Write("signer.key", Certs().signer.KeyPem()).string();
  std::string cert = dir.Write("signer.pem", Certs().signer.CertPem()).string();
  std::string anchor = dir.Write("ca.pem", Certs().ca.CertPem()).string();
};

TEST_F(SignatureTest, StubctlSignTwiceKeepsOneSignature) {
  StubctlFiles files;
  const std::filesystem::path package = files.dir.Write("package.run", kContent);
  // Signing the same file twice must replace the first signature rather than add a second.
  for (int round = 0; round < 2; ++round) {
    const test::CommandResult signedRun = test::RunCommand(
        {STUBCTL_PROGRAM, "sign", "--key", files.key, "--cert", files.cert, package.string()});
    ASSERT_EQ(signedRun.exitCode, 0) << signedRun.err;
  }
  const std::string bytes = test::ReadFile(package);
  ASSERT_GT(bytes.size(), kContent.size() + 40);
  EXPECT_EQ(bytes.substr(0, kContent.size()), kContent);
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // The 40-byte trailer ends the file; bytes 8 to 11 of its record give the DER length big-endian,
  // as Trailer writes them.
  const std::size_t record = bytes.size() - 40;
  const std::size_t length = (std::size_t{byte(record + 8)} << 24) |
                             (std::size_t{byte(record + 9)} << 16) |
                             (std::size_t{byte(record + 10)} << 8) | byte(record + 11);
  // The file is content, one DER of that length and one trailer, and nothing more.
  EXPECT_EQ(bytes.size(), kContent.size() + length + 40);
  EXPECT_EQ(bytes.substr(bytes.size() - kMagic.size()), kMagic);
  EXPECT_TRUE(CheckEmbeddedSignature(platform::FromUtf8(package.string()), {}).verified);
  // No second magic: the first signature was replaced, not wrapped.
  EXPECT_EQ(bytes.find(kMagic), bytes.size() - kMagic.size());

  ResetEndpoints();
  // With --anchor naming the CA file, stubctl exits 0 and prints the result in hex, a space and
  // the message.
  const test::CommandResult trusted =
      test::RunCommand({STUBCTL_PROGRAM, "verify", "--anchor", files.anchor, package.string()});
  EXPECT_EQ(trusted.exitCode, 0) << trusted.err;
  EXPECT_EQ(trusted.out, "0x00000000 " + Format(kVerified, package.string()) + "\n");
  // Without any anchor it exits 1 and prints the not-trusted result.
  const test::CommandResult untrusted = test::RunCommand({STUBCTL_PROGRAM, "verify", package.string()});
  EXPECT_EQ(untrusted.exitCode, 1);
  EXPECT_EQ(untrusted.out, "0x800b0004 " + std::string(kNotTrusted) + "\n");
}

TEST_F(SignatureTest, StubctlSignCarriesTheChain) {
  test::TempDir dir;
  // The leaf needs the intermediate to reach the CA, so verifying with SetUp's anchor succeeds
  // only if --chain put the intermediate into the signature.
  const std::string key = dir.Write("leaf.key", Certs().leaf.KeyPem()).string();
  const std::string cert = dir.Write("leaf.pem", Certs().leaf.CertPem()).string();
  const std::string chain = dir.Write("chain.pem", Certs().intermediate.CertPem()).string();
  const std::filesystem::path package = dir.Write("package.run", kContent);
  const test::CommandResult run = test::RunCommand(
      {STUBCTL_PROGRAM, "sign", "--key", key, "--cert", cert, "--chain", chain, package.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(CheckEmbeddedSignature(platform::FromUtf8(package.string()), {}).verified);
}

TEST_F(SignatureTest, StubctlSignRefusesBadInputAndLeavesTheFile) {
  StubctlFiles files;
  const std::filesystem::path package = files.dir.Write("package.run", kContent);
  const std::string otherKey = files.dir.Write("other.key", Certs().stranger.KeyPem()).string();
  const std::string webKey = files.dir.Write("web.key", Certs().webServer.KeyPem()).string();
  const std::string webCert = files.dir.Write("web.pem", Certs().webServer.CertPem()).string();
  // Each run lacks one requirement: a key matching the certificate, a certificate allowing code
  // signing, a real key file, an existing package, or --cert.
  const std::vector<std::vector<std::string>> runs = {
      {STUBCTL_PROGRAM, "sign", "--key", otherKey, "--cert", files.cert, package.string()},
      // The stub would never trust what it signs.
      {STUBCTL_PROGRAM, "sign", "--key", webKey, "--cert", webCert, package.string()},
      {STUBCTL_PROGRAM, "sign", "--key", files.cert, "--cert", files.cert, package.string()},
      {STUBCTL_PROGRAM, "sign", "--key", files.key, "--cert", files.cert,
       (files.dir.path() / "missing.run").string()},
      {STUBCTL_PROGRAM, "sign", "--key", files.key, package.string()},
  };
  for (const auto& argv : runs) {
    const test::CommandResult run = test::RunCommand(argv);
    // argv[3] is the --key argument, which tells which run failed.
    EXPECT_EQ(run.exitCode, 1) << argv[3];
    EXPECT_NE(run.err.find("stubctl sign: error: "), std::string::npos) << run.err;
  }
  EXPECT_EQ(test::ReadFile(package), kContent);
  // Seven entries: the three StubctlFiles files, package.run and the three written above, so a
  // failed sign leaves no extra file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(files.dir.path()),
                          std::filesystem::directory_iterator()),
            7);
}

// The skin's endpoints file names the signing anchors as the stub reads them.
TEST_F(SignatureTest, StubctlVerifyTrustsTheSigningAnchorsOfAnEndpointsFile) {
  StubctlFiles files;
  const std::filesystem::path package =
      files.dir.Write("package.run", Signed(kContent, SignDer(kContent, Certs().codeSigner)));
  const std::string signing =
      files.dir.Write("signing.xml", "<Endpoints>" + SigningAnchor(Certs().ca) + "</Endpoints>")
          .string();
  const std::string tlsOnly =
      files.dir
          .Write("tls.xml",
                 "<Endpoints><TrustAnchor>" + Certs().ca.CertPem() + "</TrustAnchor></Endpoints>")
          .string();
  // An unclosed root element, which cannot be parsed.
  const std::string broken = files.dir.Write("broken.xml", "<Endpoints>").string();
  ResetEndpoints();
  const auto verify = [&](const std::string& endpoints) {
    return test::RunCommand(
        {STUBCTL_PROGRAM, "verify", "--endpoints", endpoints, package.string()});
  };
  const test::CommandResult trusted = verify(signing);
  EXPECT_EQ(trusted.exitCode, 0) << trusted.err;
  EXPECT_EQ(trusted.out, "0x00000000 " + Format(kVerified, package.string()) + "\n");
  const test::CommandResult untrusted = verify(tlsOnly);
  EXPECT_EQ(untrusted.exitCode, 1);
  EXPECT_EQ(untrusted.out, "0x800b0004 " + std::string(kNotTrusted) + "\n");
  // A broken file and a missing one both stop verify before any result is printed: exit 1, empty
  // stdout, and an error naming the file on stderr.
  for (const std::string& bad : {broken, files.dir.File("missing.xml")}) {
    const test::CommandResult run = verify(bad);
    EXPECT_EQ(run.exitCode, 1) << bad;
    EXPECT_EQ(run.out, "") << bad;
    EXPECT_NE(run.err.find("stubctl verify: error: cannot use the endpoints file " + bad),
              std::string::npos)
        << run.err;
  }
}

TEST_F(SignatureTest, StubctlVerifyReportsTamperingAndFails) {
  StubctlFiles files;
  std::string bytes = Signed(kContent, SignDer(kContent, Certs().signer));
  // Byte 10 lies inside the content, so only the digest check fails.
  bytes[10] ^= 1;
  const std::filesystem::path package = files.dir.Write("package.run", bytes);
  const test::CommandResult run = test::RunCommand({STUBCTL_PROGRAM, "verify", package.string()});
  EXPECT_EQ(run.exitCode, 1);
  // A bad digest prints the same code as result and in the message, and exits 1.
  EXPECT_EQ(run.out, "0x80096010 Error is: 0x80096010.\n");
}

}  // namespace
