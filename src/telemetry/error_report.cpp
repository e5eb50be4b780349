/*
 * Builds and posts the error reports for a download with too many redirects and for a package that
 * failed verification. Both bodies come from ReportBody, which writes the downloader id and
 * exception code and has ComposeWithin fit the query and package URLs within a byte bound.
 * VerificationReportBody picks the exception code from its table and appends the source indicator.
 * PostErrorReport sends a body to the test or production endpoint, as TestEnv chooses, and returns
 * the HTTP client's result.
 */
#include "telemetry/error_report.h"

#include <easylogging++.h>

#include "config/endpoints.h"
#include "download/CLibcurlTool.h"
#include "net/log_text.h"
#include "system/settings_file.h"
#include "telemetry/bounded_text.h"

namespace telemetry {

namespace {

constexpr std::size_t kRedirectReportMaxBytes = 2047;
constexpr std::size_t kVerificationReportMaxBytes = 1023;

struct VerificationReport {
  FlowError error;
  const char* exceptionCode;  // the source indicator follows it
};

// Only these three verification errors have a report; VerificationReportBody returns "" for every
// other flow error.
constexpr VerificationReport kVerificationReports[] = {
    {FlowError::kMd5Mismatch, "MD5_Check_Fail_Cfg"},
    {FlowError::kSignatureInvalid, "Hash_Check_Fail_Cfg"},
    {FlowError::kMd5AndSignatureFailed, "MD5_Hash_Check_Fail_Cfg"},
};

// "pid=%d&type=2&exception_code=<code>&other=<query URL>,<package URL>"
std::string ReportBody(int downloaderId, const std::string& exceptionCode,
                       const ErrorReportContext& context, std::size_t maxBytes) {
  // With downloader 5 and the redirect code this gives
  // "pid=5&type=2&exception_code=Url_Too_Many_Redirects&other=".
  const std::string head =
      "pid=" + std::to_string(downloaderId) + "&type=2&exception_code=" + exceptionCode + "&other=";
  return ComposeWithin(head, context.queryUrl, "," + context.packageUrl, maxBytes);
}

}  // namespace

std::string RedirectReportBody(const ErrorReportContext& context) {
  return ReportBody(context.downloaderId, "Url_Too_Many_Redirects", context,
                    kRedirectReportMaxBytes);
}

std::string VerificationReportBody(FlowError error, const ErrorReportContext& context) {
  for (const VerificationReport& report : kVerificationReports) {
    if (report.error != error) continue;
    // The source indicator is appended to the code: kMd5Mismatch with indicator 2 gives
    // "MD5_Check_Fail_Cfg2".
    return ReportBody(context.downloaderId,
                      report.exceptionCode + std::to_string(context.sourceIndicator), context,
                      kVerificationReportMaxBytes);
  }
  return "";
}

std::string ErrorReportUrl(bool testEnvironment) {
  const Endpoints endpoints = GetEndpoints();
  // The test environment posts to the update server, any other run to the product alert server,
  // both at the same path.
  return (testEnvironment ? endpoints.updateServer : endpoints.productAlert) +
         "/api/exception/send";
}

int PostErrorReport(const std::string& body, int reportNumber) {
  std::string response;
  CLibcurlTool client;
  const int result = client.HttpPost(ErrorReportUrl(FuntionImpl::TestEnv()), body, response);
  LOG(INFO) << " Send error report" << reportNumber << ", response is " << ForLog(response)
            << ", return " << result;
  return result;
}

}  // namespace telemetry
