// Main window: the install flow thread up to a complete package.
#include <easylogging++.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "Common/install_messages.h"
#include "Common/install_ui_mainwnd.h"
#include "Common/package_marker.h"
#include "crash/test_crash.h"
#include "download/CDownLoadImpl.h"
#include "download/CLibcurlTool.h"
#include "download/error_code.h"
#include "net/log_text.h"
#include "platform/file_contents.h"
#include "platform/system_facts.h"
#include "platform/utf8.h"
#include "system/os_info.h"
#include "system/text_conversion.h"
#include "system/url_rules.h"
#include "telemetry/SingleUserLog.h"
#include "telemetry/flow_failure_reports.h"

namespace {

// Upper bound on the bytes read from a package's ".db" marker before it is parsed.
constexpr std::size_t kMarkerReadLimit = 259;

CSingleUserLog& UserLog() { return CSingleUserLog::GetInstance(); }

// Differences of this tick count are divided by 1000 to give the seconds that are logged, so its
// unit is the millisecond.
std::uint64_t Now() { return platform::Facts().TickCount(); }

// Uses the error_code overload, so a missing file or a failed removal neither throws nor stops the
// flow; the outcome is dropped.
void RemoveIfPresent(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// present reports whether the file could be read. When it could not, the marker is still parsed,
// but the caller uses it only when present is true.
PackageMarker ReadMarker(const std::string& path, bool& present) {
  const std::optional<std::string> text =
      platform::ReadOwnFileContents(platform::FromUtf8(path), kMarkerReadLimit);
  present = text.has_value();
  return ParsePackageMarker(text.value_or(""));
}

// Maps only ASCII A to Z and leaves every other character as it is: "AbC1" becomes "abc1".
std::wstring Lowered(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return text;
}

}  // namespace

// Thread entry point whose argument is the window itself. flowRunning_ is cleared once the flow
// returns, on every path, including those that already cleared it through EndAttempt.
unsigned InstallUIMainWnd::InstallThreadFunc(void* window) {
  auto* self = static_cast<InstallUIMainWnd*>(window);
  self->RunInstallFlow();
  self->flowRunning_ = false;
  return 0;
}

// The flag is cleared before posting, so when the UI thread handles msg the flow already reads as
// not running.
void InstallUIMainWnd::EndAttempt(unsigned msg, std::uintptr_t wparam) {
  flowRunning_ = false;
  PostMessage(msg, wparam);
}

void InstallUIMainWnd::RunInstallFlow() {
  // Start of the whole attempt; ChoosePackageUrl logs the time from here to the start of the
  // download.
  flowStartTick_ = Now();
  SettleConfiguration();
  crash::CrashHereIfRequested(crash::TestCrashPlace::kFlowThread);
  std::wstring workDirectory;
  if (!MakeWorkDirectory(workDirectory)) {
    // Without a word the window would show its progress page for ever.
    LOG(INFO) << " The work directory cannot be created: " << ForLog(workDirectory);
    // The work directory cannot be made, so the attempt ends on the download-failure path before
    // any URL is chosen.
    EndAttempt(WM_DOWNLOAD_FAILED, kPackageNotOpened);
    return;
  }
  const std::wstring url = ChoosePackageUrl();
  // An empty URL means ChoosePackageUrl has already posted the failure.
  if (url.empty()) return;

  const std::wstring packageName = GetPackageFileName(true);
  // When extraDownloadUrl_ names an exe, the package goes into the work directory and is installed
  // afterwards; otherwise it lands in downloadDirectory_ and is only downloaded.
  const std::wstring packagePath =
      (IsExeName(extraDownloadUrl_) ? workDirectory : downloadDirectory_ + L"/") + packageName;
  // Stale or mismatched leftovers must be gone before the download writes to the same path.
  PrepareLocalFiles(packagePath);
  // DownloadPackage posts its own failure message; a cancel returns false without any message.
  if (!DownloadPackage(url, packagePath)) return;
  // Only the exe case goes on to verification and the installer; any other package ends here with
  // WM_PACKAGE_READY.
  if (!IsExeName(extraDownloadUrl_)) {
    EndAttempt(WM_PACKAGE_READY);
    LOG(INFO) << "APP DownloaderSucceed";
    return;
  }
  if (!VerifyPackage(url, packagePath)) return;
  if (!RunInstaller(packagePath)) return;
  FinishInstallation(packagePath);
}

// The update server's answer fetched on a copy of the record, so that the
// window never waits on the lock for a slow server.
void InstallUIMainWnd::QueryDownloadInfo(bool synchronous) {
  // Copies the record under the lock, so the slow server call on the next line runs without
  // holding configureLock_.
  CConfigure query = [this] {
    const std::lock_guard<std::mutex> guard(configureLock_);
    return *configure_;
  }();
  query.getDownloadInfoXml(synchronous);
  const std::lock_guard<std::mutex> guard(configureLock_);
  // Only queryUrl and answerXml are written back, so any other change the query made to the copy
  // is dropped.
  configure_->queryUrl = query.queryUrl;
  // The answer is copied only when the query produced one, so a failed query keeps an earlier
  // answer.
  if (query.answerXml) configure_->answerXml = query.answerXml;
}

void InstallUIMainWnd::SettleConfiguration() {
  abandonQuery_ = true;
  bool loaded = false;
  {
    const std::lock_guard<std::mutex> guard(configureLock_);
    // When loadState is already 2, the query, the parse and the layout fallback are all skipped.
    loaded = configure_->loadState == 2;
  }
  // Called outside the lock because QueryDownloadInfo takes configureLock_ itself, and a
  // std::mutex cannot be locked twice by one thread.
  if (!loaded) QueryDownloadInfo(true);
  int loadSource = 0;
  {
    const std::lock_guard<std::mutex> guard(configureLock_);
    if (!loaded) {
      configure_->parseDownloadInfoXml();
      // If parsing the server answer still leaves loadState other than 2, the record is filled
      // from the window layout instead.
      if (configure_->loadState != 2) configure_->loadFromLayout(GetPaintManager(), true);
    }
    if (configure_->loadState == 2) configure_->printContent();
    // Read under the lock so that the funnel report below can run after the lock is released.
    loadSource = configure_->loadSource;
  }
  // A funnel report reads the version through the lock.
  UserLog().AddUserLog_funnelEx("Download", "DownloadConfigReady", "default_config",
                                loadSource == 2 ? "1" : "0");
}

std::wstring InstallUIMainWnd::ChoosePackageUrl() {
  std::vector<std::wstring> candidates;
  {
    const std::lock_guard<std::mutex> guard(configureLock_);
    // The candidate list is copied under the lock so that checkRemotePath runs without it.
    candidates = configure_->downloadUrls;
  }
  std::wstring url = checkRemotePath(candidates, 1);

  // Before Windows 10, a URL containing "_bkwin.exe" gets a header request first. On a 404 the
  // flow switches to the first of the two label URLs that isCdnUrl rejects; if both are CDN URLs,
  // the URL stays unchanged.
  if (OlderThanWindows10() && url.find(L"_bkwin.exe") != std::wstring::npos) {
    std::string header;
    long status = 0;
    CURLcode code;
    {
      // The curl tool lives only in this scope, so it is destroyed before the result is logged.
      CLibcurlTool tool;
      code = tool.GetHeader(platform::ToUtf8(url), header, status);
    }
    LOG(INFO) << " Curl check win78 link, http code is " << status << ", curl code is " << code;
    if (status == 404) {
      for (const wchar_t* label : {L"Download_url", L"Extra_download_url"}) {
        const std::wstring other = LabelText(label);
        if (isCdnUrl(other)) continue;
        url = other;
        LOG(INFO) << " UrlUsed change to: " << WideToAnsi(url);
        break;
      }
    }
  }

  adviceUrl_ = url;
  // Anything shorter than five characters counts as no URL at all, for example a four-character
  // string. loadState is set to 1 and the attempt ends with code 14.
  if (url.size() < 5) {
    LOG(INFO) << "url is empty";
    {
      const std::lock_guard<std::mutex> guard(configureLock_);
      configure_->loadState = 1;
    }
    telemetry::RaiseFlowError(telemetry::FlowError::kEmptyUrl);
    EndAttempt(WM_DOWNLOAD_FAILED, 14);
    return {};
  }
  // The download clock starts here, and the speed-test log reports the time spent from flow start
  // up to this point.
  downloadStartTick_ = Now();
  LOG(INFO) << " Speed-Test Totally Take " << (downloadStartTick_ - flowStartTick_) << " ms";
  GetIEProxyConfig();
  return url;
}

void InstallUIMainWnd::PrepareLocalFiles(const std::wstring& packagePath) {
  const std::string package = platform::ToUtf8(packagePath);
  bool present = false;
  // The marker sits beside the package as "<package>.db" and holds the version and MD5 of an
  // earlier download.
  const auto [version, md5] = ReadMarker(package + ".db", present);
  if (present) {
    std::wstring wantedVersion, wantedMd5, wantedMd5Extra;
    {
      const std::lock_guard<std::mutex> guard(configureLock_);
      wantedVersion = configure_->Software_version;
      wantedMd5 = configure_->Md5;
      wantedMd5Extra = configure_->Md5_extra;
    }
    const std::wstring lowered = Lowered(md5);
    // The download is kept only if the version matches and the lowercased marker MD5 equals either
    // configured MD5 as stored. A marker "ABC" matches a configured "abc" but not "ABC".
    const bool keep = version == wantedVersion && (lowered == wantedMd5 || lowered == wantedMd5Extra);
    if (!keep) {
      RemoveIfPresent(package);
      RemoveIfPresent(package + ".xml");
    }
    // The marker is removed whenever it was read, whether or not the package was kept.
    RemoveIfPresent(package + ".db");
  }

  int loadSource = 0;
  {
    const std::lock_guard<std::mutex> guard(configureLock_);
    loadSource = configure_->loadSource;
  }
  // With loadSource 2, app data is cleared before the download starts.
  if (loadSource == 2) {
    LOG(INFO) << " Configure Load From File, clearAppData Before Download! ";
    clearAppData();
  }
}

bool InstallUIMainWnd::DownloadPackage(const std::wstring& url, const std::wstring& packagePath) {
  CSingleUserLog& log = UserLog();
  log.AddUserLog("Download", "3.Downloading...", RetryLabel().c_str());
  log.AddUserLog_funnel("CoreFuncEvent", "Downloading", 2, "Download", "Downloading", "null");

  int result = 0;
  // The stall watch starts once for the whole download, and each round begins a new stage of it.
  stallWatch_.Start(Now());
  // Runs at most kDownloadRounds rounds and stops early on success, on a cancel, or on
  // kNoFreeSpace. result keeps the last round's code.
  for (int round = 1; round <= kDownloadRounds && !cancelled_; ++round) {
    PostDownloadStall(stallWatch_.BeginRound(round, Now()));
    log.AddUserLog_funnelEx("Download", "SliceDownloadStart", "", "");
    LOG(INFO) << " Tasks info, round begin, current = " << round << ", total = " << kDownloadRounds;
    std::string cdnInfo;
    result = CDownLoadImpl::SuperDownloadFile(url, packagePath, cdnInfo, 0, this);
    LOG(INFO) << " Tasks info, round end, current = " << round << ", total = " << kDownloadRounds
              << ", result = " << result;
    if (!cdnInfo.empty()) log.AddUserLog("Other", "CDNInfor", cdnInfo.c_str());
    if (result == kDownloadOk) {
      // round - 1 is the number of retries; success in round 3 logs 2.
      if (round > 1) LOG(INFO) << "Success，The Retry Frequency is: " << round - 1;
      break;
    }
    // A cancel during a round sends no round report; the check after the loop returns without
    // posting a message.
    if (cancelled_) break;
    telemetry::ReportDownloadRound(result, ReportContext(url));
    LOG(INFO) << " The Retry Frequency is: " << round - 1;
    if (result == kNoFreeSpace) break;  // another round would not find more room
  }
  if (cancelled_) {
    LOG(INFO) << " Install flow cancelled while downloading";
    return false;
  }

  log.AddUserLog_funnel("CoreFuncEvent", "Downloading", 3, "Download", "DownFinsh", "null");
  // Whole seconds, truncated, so 2999 ms counts as 2.
  const unsigned seconds = static_cast<unsigned>((Now() - downloadStartTick_) / 1000);
  log.AddUserLog("Other", "MDownloadTime", std::to_string(seconds).c_str());
  log.AddUserLog_funnel("CoreFuncEvent", "Downloading", 0, "Download", "CoreFuncEnd", "null");
  // A download shorter than a second counts as one, not as infinitely fast.
  char speed[64];
  // Bytes per second divided by 1024 twice. For example, 104857600 bytes in 50 s gives "2.00MB/s".
  std::snprintf(speed, sizeof speed, "%.2fMB/s",
                static_cast<double>(reportedPackageLength_) / std::max(seconds, 1u) / 1024 / 1024);
  log.AddUserLog("Other", "DownloadSpeed", speed);
  downloadEndTick_ = Now();
  log.AddUserLog("Other", "DownloadTime", std::to_string(seconds).c_str());
  LOG(INFO) << " DownloadTime total use " << seconds;

  // The timing logs above are written even on failure. The last round's code becomes wparam, which
  // HandleFlowMessage turns into a message box.
  if (result != kDownloadOk) {
    log.AddUserLog("Other", "DownErrorCode", ("error_" + std::to_string(result)).c_str());
    EndAttempt(WM_DOWNLOAD_FAILED, static_cast<std::uintptr_t>(result));
    return false;
  }
  log.AddUserLog_funnelEx("Download", "DownloadSuccess", "", "");
  return true;
}

telemetry::ErrorReportContext InstallUIMainWnd::ReportContext(const std::wstring& url) {
  telemetry::ErrorReportContext context;
  // downloaderId_ is read before the lock; only the configuration fields are read under it.
  context.downloaderId = downloaderId_;
  const std::lock_guard<std::mutex> guard(configureLock_);
  context.sourceIndicator = configure_->loadSource;
  context.queryUrl = configure_->queryUrl;
  context.packageUrl = platform::ToUtf8(url);
  return context;
}
