// stubctl sign --key KEY --cert CERT [--chain PEM] FILE
// Appends a detached CMS signature (SHA-256, with the signer's certificate
// and the chain) in the kernel's module-signature layout, replacing an
// earlier one.
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "commands.h"
#include "system/module_signature.h"
#include "system/signature.h"
#include "temp_file.h"

namespace stubctl {
namespace {

// The command name used in SignCommand's messages and usage line.
constexpr std::string_view kName = "sign";

// unique_ptr whose deleter is a stateless integral_constant holding the free function. Calling the
// deleter converts it to that function pointer, so the pointer adds no size.
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

// Frees every certificate in the stack and then the stack itself, so certificates pushed into
// `chain` are owned by it.
void FreeCertificates(STACK_OF(X509) * certificates) {
  sk_X509_pop_free(certificates, X509_free);
}

// Takes the earliest queued error and drops the rest, so a later message cannot pick up a stale
// one.
std::string OpenSslError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown OpenSSL error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// The length of the bytes before an existing signature, or the whole size
// when the file carries none that parses; a broken trailer stays content so
// that nothing the maker wrote is cut silently.
std::uint64_t UnsignedLength(int fd, std::uint64_t size) {
  // A file shorter than a trailer cannot carry a signature.
  if (size < module_signature::kTrailerSize) return size;
  std::string tail(module_signature::kTrailerSize, '\0');
  if (!ReadAt(fd, size - tail.size(), tail.data(), tail.size())) return size;
  const module_signature::Trailer trailer = module_signature::ParseTrailer(tail, size);
  if (trailer.state != module_signature::TrailerState::kPresent) return size;
  // The signature's DER lies between the content and the trailer, starting at contentLength.
  std::string der(static_cast<std::size_t>(trailer.signatureLength), '\0');
  if (!ReadAt(fd, trailer.contentLength, der.data(), der.size())) return size;
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  // Parses the DER only to confirm it is a CMS structure. Parse errors are cleared so they do not
  // show up in a later OpenSslError.
  Owned<CMS_ContentInfo, CMS_ContentInfo_free> cms(
      d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size())));
  ERR_clear_error();
  // Only SignedData counts as an old signature. Anything else keeps the whole file as content, and
  // the new signature is appended after those bytes.
  if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) return size;
  return trailer.contentLength;
}

// Loops over short writes and retries on EINTR. A write of zero bytes or any other error fails.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

// Key and certificate must load, match and allow code signing before the target is touched. The
// signature covers only the bytes before any earlier signature. The output goes to a temporary
// file beside the target, laid out as content, DER signature, trailer, and then replaces the
// target. Returns 0, or ReportError's result on failure. When `signatureBytes` is set, it receives
// the DER length.
int SignFile(const std::string& keyFile, const std::string& certFile,
             const std::string& chainFile, const std::string& target, std::string_view command,
             int* signatureBytes) {
  Owned<BIO, BIO_free_all> keyBio(BIO_new_file(keyFile.c_str(), "r"));
  Owned<EVP_PKEY, EVP_PKEY_free> key(
      keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key) return ReportError(command, "cannot read the private key " + keyFile);
  Owned<BIO, BIO_free_all> certBio(BIO_new_file(certFile.c_str(), "r"));
  Owned<X509, X509_free> cert(
      certBio ? PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!cert) return ReportError(command, "cannot read the certificate " + certFile);
  // A result of 1 means the key matches the certificate. The error queue is cleared so the
  // mismatch's errors do not surface later.
  if (X509_check_private_key(cert.get(), key.get()) != 1) {
    ERR_clear_error();
    return ReportError(command, "the key does not belong to the certificate " + certFile);
  }
  // The stub would refuse every package it signs.
  if (!AllowsCodeSigning(cert.get())) {
    return ReportError(command, "the certificate " + certFile +
                                    " does not allow code signing (its extended key usage "
                                    "lacks codeSigning)");
  }
  // Created even without --chain, so CMS_sign always gets a stack, possibly empty.
  Owned<STACK_OF(X509), FreeCertificates> chain(sk_X509_new_null());
  if (!chainFile.empty()) {
    Owned<BIO, BIO_free_all> chainBio(BIO_new_file(chainFile.c_str(), "r"));
    if (!chainBio) return ReportError(command, "cannot read the chain " + chainFile);
    while (X509* extra = PEM_read_bio_X509(chainBio.get(), nullptr, nullptr, nullptr)) {
      sk_X509_push(chain.get(), extra);
    }
    if (sk_X509_num(chain.get()) == 0) {
      return ReportError(command, "no certificate in the chain " + chainFile);
    }
  }
  ERR_clear_error();

  const int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  // Only a regular file is signed; the descriptor is closed by hand here because CloseFd is not
  // yet in place.
  if (in < 0 || ::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (in >= 0) ::close(in);
    return ReportError(command, "cannot read " + target);
  }
  // From here on, `in` is closed on every return.
  struct CloseFd {
    int fd;
    ~CloseFd() { ::close(fd); }
  } closeIn{in};
  const std::uint64_t contentLength = UnsignedLength(in, static_cast<std::uint64_t>(info.st_size));

  // Detached keeps the content out of the CMS, binary signs the bytes without MIME
  // canonicalisation, and partial defers signing until CMS_final has read the content.
  constexpr unsigned kFlags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
  Owned<CMS_ContentInfo, CMS_ContentInfo_free> cms(
      CMS_sign(nullptr, nullptr, chain.get(), nullptr, kFlags));
  if (!cms || !CMS_add1_signer(cms.get(), cert.get(), key.get(), EVP_sha256(), kFlags)) {
    return ReportError(command, "cannot sign: " + OpenSslError());
  }
  {
    // The BIO yields only the first contentLength bytes of `in`. The block frees it right after
    // CMS_final.
    Owned<BIO, BIO_free_all> content(NewFileRangeBio(in, contentLength));
    if (!content || CMS_final(cms.get(), content.get(), nullptr, kFlags) != 1) {
      return ReportError(command, "cannot sign " + target + ": " + OpenSslError());
    }
  }
  // i2d allocates the DER buffer; it is copied into `signature` and then freed with OPENSSL_free.
  unsigned char* der = nullptr;
  const int derLength = i2d_CMS_ContentInfo(cms.get(), &der);
  if (derLength <= 0) return ReportError(command, "cannot encode the signature: " + OpenSslError());
  std::string signature(reinterpret_cast<const char*>(der), static_cast<std::size_t>(derLength));
  if (signatureBytes) *signatureBytes = derLength;
  OPENSSL_free(der);
  signature += module_signature::MakeTrailer(static_cast<std::uint32_t>(derLength));

  std::string error;
  std::optional<TempFile> temp = TempFile::CreateBeside(target, "sign", error);
  if (!temp) return ReportError(command, error);
  const int out = ::open(temp->Path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) return ReportError(command, "cannot write " + temp->Path().string());
  bool ok = true;
  // Copies in 1 MiB chunks and stops at contentLength, so an old signature and trailer are left
  // behind.
  std::string buffer(1 << 20, '\0');
  for (std::uint64_t done = 0; ok && done < contentLength;) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), contentLength - done));
    ok = ReadAt(in, done, buffer.data(), chunk) && WriteAll(out, buffer.data(), chunk);
    done += chunk;
  }
  ok = ok && WriteAll(out, signature.data(), signature.size());
  // Keeps an executable package executable.
  ok = ok && ::fchmod(out, info.st_mode & 07777) == 0;
  // close runs even after an earlier failure, and its own failure also counts.
  ok = ::close(out) == 0 && ok;
  if (!ok) return ReportError(command, "cannot write " + temp->Path().string() + ": " + std::strerror(errno));
  if (!temp->CommitTo(target, error)) return ReportError(command, error);
  return 0;
}

// --key, --cert and --chain each take the next argument. The first non-option is the target. Any
// other argument clears the target and stops, leading to the usage message. An example is a second
// file, an unknown option, or an option at the end with no value. For "--key k --cert c a b", "b"
// clears the target.
int SignCommand(const Arguments& args) {
  std::string keyFile, certFile, chainFile, target;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if ((arg == "--key" || arg == "--cert" || arg == "--chain") && i + 1 < args.size()) {
      (arg == "--key" ? keyFile : arg == "--cert" ? certFile : chainFile) = args[++i];
    } else if (!arg.starts_with("--") && target.empty()) {
      target = arg;
    } else {
      target.clear();
      break;
    }
  }
  if (keyFile.empty() || certFile.empty() || target.empty()) {
    return ReportError(kName, "usage: stubctl sign --key KEY --cert CERT [--chain PEM] FILE");
  }

  int derLength = 0;
  // A nonzero result from SignFile, already reported, is passed on unchanged.
  if (const int failed = SignFile(keyFile, certFile, chainFile, target, kName, &derLength)) {
    return failed;
  }
  std::cout << "stubctl sign: signed " << target << " (" << derLength << " byte signature)\n";
  return 0;
}

}  // namespace stubctl
