/*
 * Wraps one libcurl easy handle. Each transfer resets the handle and then applies a fixed option
 * set through CurlOptions. The ranged download streams through the static callbacks with the
 * worker as their data, and a progress callback checks the worker's abandon flag. Both GET forms
 * go through Fetch into a string capped by ReceiveLimit, and DropOverflow empties any answer that
 * passed its cap. HttpPost uses a handle of its own and leaves m_pCurl untouched.
 */
#include "download/CLibcurlTool.h"

#include <easylogging++.h>

#include "download/curl_options.h"
#include "net/curl_handles.h"
#include "net/log_text.h"

namespace {

// Sent only with ranged downloads.
constexpr const char* kUserAgentLine =
    "User-Agent:Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/62.0.3202.75 Safari/537.36";
// What callers used to receive in a 2000-byte buffer with its terminating NUL.
constexpr std::size_t kHeaderLimit = 1999;

// Options must not survive from one transfer to the next.
bool ResetHandle(CURL* curl) {
  // A null handle means curl_easy_init failed in the constructor.
  if (!curl) {
    LOG(INFO) << " curl easy init fail !!!";
    return false;
  }
  // Clears every option but keeps the connection and DNS caches, so a reused handle can stay on
  // the same connection.
  curl_easy_reset(curl);
  return true;
}

// Larger reads than libcurl's 16 KiB: far fewer write callbacks and system
// calls per range, for 256 KiB per worker.
constexpr long kReceiveBufferBytes = 256 * 1024;

}  // namespace

CLibcurlTool::CLibcurlTool() : m_pCurl(curl_easy_init()) {}

// A null handle is kept as it is; the destructor cleans up only a non-null one.
CLibcurlTool::CLibcurlTool(CURL* curl) : m_pCurl(curl) {}

CLibcurlTool::~CLibcurlTool() {
  if (m_pCurl) curl_easy_cleanup(m_pCurl);
}

namespace {

// libcurl asks at least once a second, also while no byte arrives.
int AbandonedTransfer(void* worker, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
  return static_cast<DownloadWorker*>(worker)->transferAbandoned() ? 1 : 0;
}

}  // namespace

CURLcode CLibcurlTool::httpDownloadContent(const std::string& url, std::int64_t first,
                                           std::int64_t last, DownloadWorker* worker) {
  CTask* task = worker ? worker->currentTask() : nullptr;
  // A null worker or a worker without a task fails before the handle is touched.
  if (!task) {
    LOG(INFO) << " httpDownloadContent: no current task";
    return CURLE_BAD_FUNCTION_ARGUMENT;
  }
  // HTTP ranges are inclusive. For example, first 1000 and last 1999 give "1000-1999", which is
  // 1000 bytes; the log shows 999.
  const std::string range = std::to_string(first) + "-" + std::to_string(last);
  LOG(INFO) << " Request Range: (" << task->TaskId.load() << ", " << (last - first) << ") "
            << range;
  if (!ResetHandle(m_pCurl)) return CURLE_FAILED_INIT;
  // Told before Perform, so the first write callback already knows the starting offset.
  worker->beginTransfer(first);
  // The header list must outlive Perform; it lives until this function returns.
  const HeaderList headers = MakeHeaderList({kUserAgentLine});
  // NOPROGRESS 0 is what makes libcurl call the transfer-info callback. The whole range has 20
  // seconds, the connect 3, and at most 5 redirects are followed.
  const CURLcode code = CurlOptions(m_pCurl)
                            .Set(CURLOPT_HTTPHEADER, headers.get())
                            .Set(CURLOPT_URL, url.c_str())
                            .Set(CURLOPT_NOSIGNAL, 1L)
                            .Set(CURLOPT_RANGE, range.c_str())
                            .Set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes)
                            .Set(CURLOPT_FOLLOWLOCATION, 1L)
                            .Set(CURLOPT_MAXREDIRS, 5L)
                            .Set(CURLOPT_TIMEOUT, 20L)
                            .Set(CURLOPT_CONNECTTIMEOUT, 3L)
                            .Set(CURLOPT_WRITEFUNCTION, &CLibcurlTool::downloadFunc)
                            .Set(CURLOPT_WRITEDATA, static_cast<void*>(worker))
                            .Set(CURLOPT_HEADERFUNCTION, &CLibcurlTool::HeaderCallback)
                            .Set(CURLOPT_HEADERDATA, static_cast<void*>(worker))
                            .Set(CURLOPT_NOPROGRESS, 0L)
                            .Set(CURLOPT_XFERINFOFUNCTION, &AbandonedTransfer)
                            .Set(CURLOPT_XFERINFODATA, static_cast<void*>(worker))
                            .Perform();
  // The write callback stops a server that sends past the range once the
  // range is in (see downloadFunc): the transfer did all it was for.
  if (code == CURLE_WRITE_ERROR && task->DownloadedPos.load() == task->EndPos) return CURLE_OK;
  // Only logs; the code is returned unchanged.
  if (code != CURLE_OK) figureError(code);
  return code;
}

CURLcode CLibcurlTool::Fetch(const std::string& url, bool headersOnly, long timeoutSeconds,
                             std::string& collected) {
  // NOBODY and HEADER together send just the header blocks to the write callback.
  const long headers = headersOnly ? 1L : 0L;
  ReceiveLimit limit(headersOnly ? kMaxHeaderBytes : kMaxAnswerBytes, &collected);
  const CURLcode code = CurlOptions(m_pCurl)
                            .Set(CURLOPT_URL, url.c_str())
                            .Set(CURLOPT_NOSIGNAL, 1L)
                            .Set(CURLOPT_NOBODY, headers)
                            .Set(CURLOPT_HEADER, headers)
                            .Set(CURLOPT_FOLLOWLOCATION, 1L)
                            .Set(CURLOPT_MAXREDIRS, 5L)
                            .Set(CURLOPT_TIMEOUT, timeoutSeconds)
                            .Set(CURLOPT_WRITEFUNCTION, &ReceiveLimit::Callback)
                            .Set(CURLOPT_WRITEDATA, static_cast<void*>(&limit))
                            .Perform();
  // Runs after a failed transfer too, so an overflowed answer is always emptied.
  DropOverflow(limit, url, collected);
  return code;
}

CURLcode CLibcurlTool::httpGet(const std::string& url, std::int64_t, std::int64_t, int,
                               std::string& header, long& status) {
  header.clear();
  status = 0;
  if (!ResetHandle(m_pCurl)) return CURLE_FAILED_INIT;
  const CURLcode code = Fetch(url, true, 30L, header);
  // Read even after a failure; libcurl leaves 0 when no response arrived.
  curl_easy_getinfo(m_pCurl, CURLINFO_RESPONSE_CODE, &status);
  if (header.size() > kHeaderLimit) header.resize(kHeaderLimit);
  if (code != CURLE_OK) figureError(code);
  return code;
}

CURLcode CLibcurlTool::httpGet(const std::string& url, std::string& body, bool) {
  body.clear();
  if (!ResetHandle(m_pCurl)) return CURLE_FAILED_INIT;
  // The short 5-second limit covers the whole body.
  return Fetch(url, false, 5L, body);
}

int CLibcurlTool::HttpPost(const std::string& url, const std::string& body, std::string& response) {
  // A fresh handle per post, so the download handle's options and state are untouched.
  const EasyHandle curl = MakeEasyHandle();
  if (!curl) {
    LOG(INFO) << " curl easy init fail !!!";
    return CURLE_FAILED_INIT;
  }
  response.clear();
  ReceiveLimit limit(kMaxAnswerBytes, &response);
  const CURLcode code = CurlOptions(curl.get())
                            .Set(CURLOPT_URL, url.c_str())
                            .Set(CURLOPT_NOSIGNAL, 1L)
                            .Set(CURLOPT_POST, 1L)
                            .Set(CURLOPT_POSTFIELDS, body.c_str())
                            .Set(CURLOPT_TIMEOUT, 10L)
                            .Set(CURLOPT_CONNECTTIMEOUT, 8L)
                            .Set(CURLOPT_WRITEFUNCTION, &ReceiveLimit::Callback)
                            .Set(CURLOPT_WRITEDATA, static_cast<void*>(&limit))
                            .Set(CURLOPT_READFUNCTION, static_cast<curl_read_callback>(nullptr))
                            .Perform();
  DropOverflow(limit, url, response);
  // The libcurl code is returned as an int.
  return code;
}

void CLibcurlTool::DropOverflow(const ReceiveLimit& limit, const std::string& url,
                                std::string& collected) {
  // Within the limit, whatever arrived stays, even after a failure.
  if (!limit.exceeded()) return;
  // A part of an answer is no answer: the caller sees a failed transfer.
  LOG(INFO) << " The answer of " << ForLog(url) << " is beyond its size limit, transfer stopped";
  collected.clear();
}
