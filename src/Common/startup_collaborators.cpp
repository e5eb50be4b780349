/*
 * Hands start-up over to the crash handler, the user event log and the message box. One static
 * StubCrashClient answers the crash handler for the whole process; the downloader id reaches it
 * only once SetCrashDownloaderId is called after the skin has been read.
 */
#include "Common/startup_collaborators.h"

#include <easylogging++.h>

#include "Common/message_box_wnd.h"
#include "Common/msg_type.h"
#include "Common/stub_crash_client.h"
#include "crash/crash_handler.h"
#include "crash/test_crash.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "system/file_version.h"
#include "system/text_conversion.h"
#include "telemetry/SingleUserLog.h"

namespace {

StubCrashClient g_crashClient;

}  // namespace

void InstallCrashHandler() {
  crash::CrashHandlerSettings settings;
  settings.fileVersion = GetFileVersionText(platform::GetExecutablePath());
  settings.tempDirectory = platform::ToUtf8(platform::GetTempDir());
  // A failed install is only logged; start-up goes on without crash reports.
  if (!crash::CrashHandler::Install(settings, g_crashClient)) {
    LOG(INFO) << " The crash handler cannot be installed";
  }
  crash::ReadTestCrashRequest();
}

void SetCrashDownloaderId(int downloaderId) { g_crashClient.SetDownloaderId(downloaderId); }

void UploadDiagnosticPackage(const std::wstring&, const std::string&, const std::wstring&,
                             const std::wstring&, bool) {}

void SetUserLogInfo(const UserLogInfo& info) {
  // Names and URL are converted to UTF-8 for the log; the work directory is passed on as it is.
  CSingleUserLog::GetInstance().SetUserLogInfo(info.siteId, WideToUtf8(info.softwareName),
                                               WideToUtf8(info.downloadUrl), info.kitFlag,
                                               info.workDirectory, info.mainPid);
}

void SendStartupForbiddenEvent() {
  CSingleUserLog::GetInstance().AddUserLog("Other", "32bitStartupForbided", "", true);
}

void WaitUserLogThreadForExit() { CSingleUserLog::GetInstance().WaitThreadForExit(); }

void ShowNotSupportSystemBox(int languageIndex) {
  (new MessageBoxWnd(MsgNotSupportSystem, languageIndex))->ShowModal(nullptr);
}

void RaiseTestCrash() { crash::WriteThroughNullPointer(); }
