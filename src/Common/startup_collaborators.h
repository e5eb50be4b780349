#pragma once
// The places where start-up hands over to other subsystems: crash handling,
// diagnostic packages, the user event log and the 32-bit refusal's message
// box.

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

// "-dmp " and "-close" runs: package the log (and dumps) and upload them
// (diagnostic_package.cpp). In the work directory (DiagnosticPackageNames)
// the log is copied and the copy zipped, under the log's name, with, when
// `crashFlag` is set, the log's dump or, without it, every "*.dmp" file
// there, and the extra file when it exists. The archive goes to the
// log-upload endpoint; once it arrived, archive and copy are deleted, else
// both stay. Dumps and the log are never deleted. A log name that leaves the
// work directory, a missing log and a folder that cannot be written mean
// nothing is sent; every outcome is logged. Links are never followed.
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
