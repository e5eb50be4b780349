// The multipart upload of diagnostic packages to the log-upload endpoint.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "config/endpoints.h"
#include "download/CLibcurlTool.h"
#include "net/curl_handles.h"
#include "download/curl_options.h"
#include "platform/file_open.h"
#include "system/text_conversion.h"
#include "system/time_stamp.h"

namespace {

constexpr const char* kUploadPath = "/v1/productLogUpload";
// A package may be large on a slow line, so there is no limit on the whole
// transfer; a server that stops taking or answering is given up instead.
constexpr long kConnectSeconds = 8;
constexpr long kStallSeconds = 20;

using MimeForm = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;

// From the last '.' of the file name, ".tmp" when it has none; a dot in a
// folder name is not an extension.
std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const bool inName = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return inName ? path.substr(dot) : ".tmp";
}

CURLcode AddTextPart(curl_mime* form, const char* name, const std::string& value) {
  curl_mimepart* part = curl_mime_addpart(form);
  if (!part) return CURLE_OUT_OF_MEMORY;
  const CURLcode code = curl_mime_name(part, name);
  return code != CURLE_OK ? code : curl_mime_data(part, value.data(), value.size());
}

std::size_t ReadPart(char* buffer, std::size_t size, std::size_t count, void* file) {
  const std::size_t got = std::fread(buffer, size, count, static_cast<std::FILE*>(file));
  return std::ferror(static_cast<std::FILE*>(file)) ? CURL_READFUNC_ABORT : got;
}

int SeekPart(void* file, curl_off_t offset, int origin) {
  return ::fseeko(static_cast<std::FILE*>(file), offset, origin) == 0 ? CURL_SEEKFUNC_OK
                                                                      : CURL_SEEKFUNC_FAIL;
}

void ClosePart(void* file) { std::fclose(static_cast<std::FILE*>(file)); }

// The archive is read from a descriptor opened without following a link:
// a link at its name would send whatever it points at. The part owns the
// file from then on.
CURLcode AddFilePart(curl_mime* form, const std::string& path, const std::string& fileName) {
  const int fd = platform::OpenForReading(path.c_str());
  struct stat info {};
  std::FILE* file = fd >= 0 && ::fstat(fd, &info) == 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!file) {
    if (fd >= 0) ::close(fd);
    return CURLE_READ_ERROR;
  }
  curl_mimepart* part = curl_mime_addpart(form);
  CURLcode code = part ? curl_mime_data_cb(part, info.st_size, &ReadPart, &SeekPart, &ClosePart,
                                           file)
                       : CURLE_OUT_OF_MEMORY;
  if (code != CURLE_OK) {
    std::fclose(file);
    return code;
  }
  code = curl_mime_name(part, "file");
  // As a part read from a named file is sent.
  if (code == CURLE_OK) code = curl_mime_type(part, "application/octet-stream");
  return code != CURLE_OK ? code : curl_mime_filename(part, fileName.c_str());
}

CURLcode BuildForm(curl_mime* form, const std::string& localPath, const std::string& uploadName,
                   const std::string& productId, const std::string& version,
                   const std::string& catalogue) {
  if (!form) return CURLE_OUT_OF_MEMORY;
  CURLcode code = AddFilePart(form, localPath, AnsiToUtf8(uploadName));
  if (code == CURLE_OK) code = AddTextPart(form, "product_id", productId);
  if (code == CURLE_OK) code = AddTextPart(form, "version", version);
  if (code == CURLE_OK && !catalogue.empty()) code = AddTextPart(form, "catalogue", catalogue);
  return code;
}

}  // namespace

int CLibcurlTool::UploadFile(std::string localPath, std::string uploadName, std::string productId,
                             std::string version, std::string catalogue) {
  if (localPath.size() < 5) return -1;
  const EasyHandle curl = MakeEasyHandle();
  if (!curl) {
    std::cout << "Failed to initialize cURL" << std::endl;
    return -2;
  }
  if (uploadName.empty()) {
    uploadName = "NoName_" + WideToUtf8(LocalTimeStamp()) + ExtensionOf(localPath);
  }
  const MimeForm form(curl_mime_init(curl.get()), &curl_mime_free);
  const HeaderList headers = MakeHeaderList({"content-type:multipart/form-data", "Accept:*/*"});
  const std::string endpoint = GetEndpoints().logUpload + kUploadPath;
  std::string response;
  ReceiveLimit limit(kMaxAnswerBytes, &response);
  CURLcode code = BuildForm(form.get(), localPath, uploadName, productId, version, catalogue);
  if (code == CURLE_OK) {
    code = CurlOptions(curl.get())
               .Set(CURLOPT_HTTPHEADER, headers.get())
               .Set(CURLOPT_URL, endpoint.c_str())
               .Set(CURLOPT_NOSIGNAL, 1L)
               .Set(CURLOPT_CONNECTTIMEOUT, kConnectSeconds)
               .Set(CURLOPT_LOW_SPEED_LIMIT, 1L)
               .Set(CURLOPT_LOW_SPEED_TIME, kStallSeconds)
               .Set(CURLOPT_MIMEPOST, form.get())
               .Set(CURLOPT_NOPROGRESS, 1L)
               .Set(CURLOPT_WRITEFUNCTION, &ReceiveLimit::Callback)
               .Set(CURLOPT_WRITEDATA, static_cast<void*>(&limit))
               .Perform();
  }
  DropOverflow(limit, endpoint, response);
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  std::cout << "Response from server:\n" << response << std::endl;
  return code == CURLE_OK && status == 200 ? 0 : -3;
}
