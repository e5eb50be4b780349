#pragma once
// Certificate and host-name verification for an easy handle, against the
// system CA store (found where the running system keeps it, ca_store.h)
// plus, when the endpoints configuration carries one, its
// trust anchor (PEM, one or more certificates). Part of the transfer policy
// (transfer_policy.h) that every HTTP client applies.

#include <curl/curl.h>

CURLcode EnableTlsVerification(CURL* curl);
