#include "net/transfer_policy.h"

#include <algorithm>
#include <cctype>

#include "net/tls_verification.h"

namespace {

// Any other scheme libcurl knows (gopher, dict, telnet, file, ...) would let
// a server's answer make the program send chosen bytes anywhere.
constexpr const char* kWebSchemes = "http,https";

bool StartsWithInAnyCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

CURLcode ApplyTransferPolicy(CURL* curl) {
  CURLcode result = curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kWebSchemes);
  if (result == CURLE_OK) result = curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kWebSchemes);
  if (result == CURLE_OK) result = EnableTlsVerification(curl);
  return result;
}

bool IsWebUrl(std::string_view url) {
  return StartsWithInAnyCase(url, "http://") || StartsWithInAnyCase(url, "https://");
}
