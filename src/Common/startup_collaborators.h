#pragma once
// The places where start-up hands over to other subsystems: crash handling,
// diagnostic packages (not part of this build yet: they do nothing and
// report nothing), the user event log and the 32-bit refusal's message box.

#include <string>

struct UserLogInfo {
  int siteId = 0;
  std::wstring softwareName;
  std::wstring downloadUrl;
  bool kitFlag = false;  // downloader ids 277 and 278
  std::wstring workDirectory;
  int mainPid = 0;
};

// First statement of the process: the crash handler (src/crash) with the
// stub's answers to its questions; also reads the crash test hook.
void InstallCrashHandler();
// Names a dump written before there is a log; start-up calls it once the
// skin's Downloader_id is known.
void SetCrashDownloaderId(int downloaderId);

// "-dmp " and "-close" runs: package the log (and dumps) and upload them.
void UploadDiagnosticPackage(const std::wstring& logFileName, const std::string& category,
                             const std::wstring& extraFile, const std::wstring& downloadUrl,
                             bool crashFlag);

void SetUserLogInfo(const UserLogInfo& info);
void SendStartupForbiddenEvent();
void WaitUserLogThreadForExit();

// The modal "64-bit only" box without owner; returns once it is closed.
// The UI must be initialised.
void ShowNotSupportSystemBox(int languageIndex);

// The crash-test switch's deliberate crash on the install click: a write
// through a null pointer.
[[noreturn]] void RaiseTestCrash();
