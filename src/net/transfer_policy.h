#pragma once
// What every transfer of the program allows: http and https only, for the
// request and for every redirect libcurl follows, with certificate and
// host-name verification (see tls_verification.h). Every HTTP client of the
// program applies this to each transfer, after any reset of the handle.

#include <curl/curl.h>

#include <string_view>

CURLcode ApplyTransferPolicy(CURL* curl);

// Whether the URL's scheme is http or https, in any case: a URL the program
// follows by itself must pass this before it is asked for.
bool IsWebUrl(std::string_view url);
