/*
 * Verifies a signature appended to a file in the module-signature layout. Check reads the trailer
 * at the file's end, then the DER signature stored right after the signed content, and checks it
 * in two stages: first the digest over the content, streamed through a pread-based range BIO, then
 * each signer's chain against a store holding only the signing anchors. CheckEmbeddedSignature
 * turns Check's Outcome into a Windows-style result code and message; VerifyEmbeddedSignature logs
 * that and returns only whether it verified. The descriptor belongs to Fd, which Check declares
 * before the range BIO, so the BIO is destroyed while the descriptor is still open.
 */
#include "system/signature.h"

#include <easylogging++.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "config/endpoints.h"
#include "platform/utf8.h"
#include "system/module_signature.h"

namespace {

// The deleter type holds the free function as a compile-time constant; calling it converts to that
// function pointer, so no deleter object is stored beside the pointer.
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

void FreeCertificates(STACK_OF(X509) * certificates) {
  // Frees each certificate and then the stack, matching the caller-owned stack that CMS_get1_certs
  // returns.
  sk_X509_pop_free(certificates, X509_free);
}
using OwnedCertificates = Owned<STACK_OF(X509), FreeCertificates>;

// A signature this large is not a signature; refusing it keeps a hostile
// length from making us allocate gigabytes.
constexpr std::uint64_t kMaxSignatureLength = 16u << 20;

// Owns a descriptor and closes it on destruction; a negative value from a failed open is never
// closed, and copying is deleted so one descriptor cannot be closed twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// State of a range BIO: where the next read starts and where the range ends.
struct Range {
  int fd;
  std::uint64_t position;
  // Exclusive end of the range, the content length; position starts at 0 and only grows.
  std::uint64_t end;
};

int RangeRead(BIO* bio, char* out, int size) {
  auto* range = static_cast<Range*>(BIO_get_data(bio));
  // Returning 0 once the range is used up is what the BIO layer reads as end of data.
  if (size <= 0 || range->position >= range->end) return 0;
  const std::uint64_t left = range->end - range->position;
  // Reads no further than the range's end: with end 100, position 90 and size 4096, want is 10.
  const std::size_t want =
      static_cast<std::size_t>(left < static_cast<std::uint64_t>(size) ? left : size);
  ssize_t got;
  do {
    got = ::pread(range->fd, out, want, static_cast<off_t>(range->position));
  } while (got < 0 && errno == EINTR);
  // A file that shrinks under us must not pass for a shorter signed file.
  if (got <= 0) return -1;
  range->position += static_cast<std::uint64_t>(got);
  return static_cast<int>(got);
}

// Answers only the controls a read-only source needs: end of data when the range is used up,
// nothing pending because nothing is buffered, and a flush that trivially succeeds.
long RangeCtrl(BIO* bio, int command, long, void*) {
  auto* range = static_cast<Range*>(BIO_get_data(bio));
  switch (command) {
    case BIO_CTRL_EOF:
      return range->position >= range->end ? 1 : 0;
    case BIO_CTRL_PENDING:
    case BIO_CTRL_WPENDING:
      return 0;
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

// Frees the Range that NewFileRangeBio attached; the descriptor is not closed here, because Fd
// owns it.
int RangeDestroy(BIO* bio) {
  delete static_cast<Range*>(BIO_get_data(bio));
  BIO_set_data(bio, nullptr);
  return 1;
}

const BIO_METHOD* RangeMethod() {
  // Built once by a thread-safe static initialisation and never freed; the new index gives the
  // method a type number of its own, marked as a source/sink BIO.
  static BIO_METHOD* const method = [] {
    BIO_METHOD* created = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "file range");
    BIO_meth_set_read(created, RangeRead);
    BIO_meth_set_ctrl(created, RangeCtrl);
    BIO_meth_set_destroy(created, RangeDestroy);
    return created;
  }();
  return method;
}

bool AddPemAnchors(X509_STORE* store, const std::string& pem) {
  if (pem.empty()) return true;
  Owned<BIO, BIO_free_all> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return false;
  bool any = false;
  // Reads certificates one after another until the text runs out; the store keeps its own
  // reference, so the local one is freed.
  while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, certificate);  // fails only for duplicates
    X509_free(certificate);
    any = true;
  }
  ERR_clear_error();  // the end of the text reads as an error
  return any;
}

// The package-signing anchors only: false when none holds a certificate.
bool AddSigningAnchors(X509_STORE* store, const std::string& extraAnchorPem) {
  bool any = AddPemAnchors(store, extraAnchorPem);
  for (const std::string& pem : GetEndpoints().signingAnchorPems) {
    // AddPemAnchors is evaluated before `|| any`, so every anchor text is added even once one has
    // succeeded.
    any = AddPemAnchors(store, pem) || any;
  }
  return any;
}

enum class Outcome { kVerified, kNotSigned, kBroken, kNotTrusted, kBadDigest };

Outcome Check(const std::wstring& path, const std::string& extraAnchorPem) {
  const std::string file = platform::ToUtf8(path);
  // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  // A failed open, a failed stat, a directory or a device all count as not signed rather than
  // broken.
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return Outcome::kNotSigned;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size < module_signature::kTrailerSize) return Outcome::kNotSigned;
  std::string tail(module_signature::kTrailerSize, '\0');
  // The trailer is the last kTrailerSize bytes; ParseTrailer also gets the file size so it can
  // check the lengths it reads against it.
  if (!ReadAt(fd.get(), size - tail.size(), tail.data(), tail.size())) return Outcome::kBroken;
  const module_signature::Trailer trailer = module_signature::ParseTrailer(tail, size);
  if (trailer.state == module_signature::TrailerState::kAbsent) return Outcome::kNotSigned;
  if (trailer.state == module_signature::TrailerState::kBroken ||
      trailer.signatureLength > kMaxSignatureLength) {
    return Outcome::kBroken;
  }

  std::string der(static_cast<std::size_t>(trailer.signatureLength), '\0');
  // The signature begins where the signed content ends, at contentLength.
  if (!ReadAt(fd.get(), trailer.contentLength, der.data(), der.size())) return Outcome::kBroken;
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  Owned<CMS_ContentInfo, CMS_ContentInfo_free> cms(
      d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size())));
  // Only SignedData carries signers; any other content type, or DER that does not parse, is
  // broken.
  if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
    ERR_clear_error();
    return Outcome::kBroken;
  }
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
  if (sk_CMS_SignerInfo_num(signers) <= 0) return Outcome::kBroken;
  // A signer whose certificate is not carried cannot chain to anything.
  if (CMS_set1_signers_certs(cms.get(), nullptr, 0) != sk_CMS_SignerInfo_num(signers)) {
    ERR_clear_error();
    return Outcome::kNotTrusted;
  }

  // The digest first, with the chain checked apart: CMS_verify's one failure
  // code would not tell a tampered file from an untrusted signer.
  Owned<BIO, BIO_free_all> content(NewFileRangeBio(fd.get(), trailer.contentLength));
  if (!content) return Outcome::kBroken;
  // CMS_BINARY hashes the bytes exactly as stored, without text line-ending conversion, and
  // CMS_NO_SIGNER_CERT_VERIFY leaves the chain to the loop below, so a failure here can only mean
  // the digest or signature does not match.
  if (CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr,
                 CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
    ERR_clear_error();
    return Outcome::kBadDigest;
  }

  Owned<X509_STORE, X509_STORE_free> store(X509_STORE_new());
  if (!store) return Outcome::kBroken;
  const bool anchored = AddSigningAnchors(store.get(), extraAnchorPem);
  // Clears errors that reading the PEM texts left on the queue.
  ERR_clear_error();
  if (!anchored) return Outcome::kNotTrusted;
  // The certificates carried in the signature serve as untrusted intermediates for each chain.
  OwnedCertificates carried(CMS_get1_certs(cms.get()));
  for (int i = 0; i < sk_CMS_SignerInfo_num(signers); ++i) {
    X509* signer = nullptr;
    // The signer certificate is only set because CMS_set1_signers_certs ran earlier; without that
    // step it would be null and every signer would fail as not trusted.
    CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(signers, i), nullptr, &signer, nullptr,
                             nullptr);
    // A fresh context for each signer; all signers must chain, and the first that fails ends the
    // check.
    Owned<X509_STORE_CTX, X509_STORE_CTX_free> context(X509_STORE_CTX_new());
    if (!signer || !AllowsCodeSigning(signer) || !context ||
        X509_STORE_CTX_init(context.get(), store.get(), signer, carried.get()) != 1 ||
        X509_verify_cert(context.get()) != 1) {
      ERR_clear_error();
      return Outcome::kNotTrusted;
    }
  }
  return Outcome::kVerified;
}

std::wstring Format(std::wstring_view before, const std::wstring& path, std::wstring_view after) {
  std::wstring text(before);
  text += path;
  text += after;
  return text;
}

}  // namespace

// Loops because pread may return fewer bytes than asked; a read that hits end of file before
// `size` bytes returns false, and a size of 0 returns true without reading.
bool ReadAt(int fd, std::uint64_t offset, char* out, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool AllowsCodeSigning(x509_st* certificate) {
  if (!certificate) return false;
  // Reading the flags makes OpenSSL parse the extensions; a malformed extension sets
  // EXFLAG_INVALID.
  const std::uint32_t flags = X509_get_extension_flags(certificate);
  if (flags & EXFLAG_INVALID) return false;
  // Without an extended key usage extension, no usage is restricted.
  if (!(flags & EXFLAG_XKUSAGE)) return true;
  return (X509_get_extended_key_usage(certificate) & XKU_CODE_SIGN) != 0;
}

bio_st* NewFileRangeBio(int fd, std::uint64_t length) {
  BIO* bio = BIO_new(RangeMethod());
  if (!bio) return nullptr;
  // The BIO owns the Range from here and frees it in RangeDestroy; reads start at offset 0.
  BIO_set_data(bio, new Range{fd, 0, length});
  // Marks the BIO initialised, which it must be before the BIO layer passes any read to RangeRead.
  BIO_set_init(bio, 1);
  return bio;
}

SignatureCheck CheckEmbeddedSignature(const std::wstring& path, const std::string& extraAnchorPem) {
  SignatureCheck check;
  std::wstring message;
  switch (Check(path, extraAnchorPem)) {
    case Outcome::kVerified:
      check.result = kSignatureVerified;
      check.verified = true;
      message = Format(L"The file \"", path, L"\" is signed and the signature was verified.");
      break;
    case Outcome::kNotSigned:
      check.result = kTrustNoSignature;
      message = Format(L"The file \"", path, L"\" is not signed.");
      break;
    case Outcome::kBroken:
      // A broken signature reports the same result code as a missing one; only the message tells
      // them apart.
      check.result = kTrustNoSignature;
      message = Format(L"An unknown error occurred trying to verify the signature of the \"", path,
                       L"\" file.");
      break;
    case Outcome::kNotTrusted:
      check.result = kTrustSubjectNotTrusted;
      message = L"The signature is present, but not trusted.";
      break;
    case Outcome::kBadDigest: {
      check.result = kTrustBadDigest;
      char text[32];
      // The message carries the result code in hex: "Error is: 0x80096010.", which fits in 32
      // characters.
      std::snprintf(text, sizeof text, "Error is: 0x%x.", static_cast<unsigned>(check.result));
      message = platform::FromUtf8(text);
      break;
    }
  }
  // The Windows program formats into a 256-character buffer.
  if (message.size() > 256) message.resize(256);
  // Truncation above counts wide characters, so the UTF-8 text can be longer than 256 bytes.
  check.message = platform::ToUtf8(message);
  return check;
}

namespace FuntionImpl {

bool VerifyEmbeddedSignature(const std::wstring& path, const std::string& extraAnchorPem) {
  const SignatureCheck check = CheckEmbeddedSignature(path, extraAnchorPem);
  LOG(INFO) << " VerifyEmbeddedSignature result is "
            << static_cast<std::int32_t>(check.result) << ", " << check.message;
  // The caller gets only the verdict; the result code and message reach only the log.
  return check.verified;
}

// Uses only the endpoints' signing anchors.
bool VerifyEmbeddedSignature(const std::wstring& path) { return VerifyEmbeddedSignature(path, {}); }

}  // namespace FuntionImpl
