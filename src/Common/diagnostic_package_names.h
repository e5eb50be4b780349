#pragma once
// Where the files of a diagnostic package lie and what they are called: the
// log, its copy, its dump and the archive in the work directory, and the
// name the archive is uploaded under.

#include <string>

struct DiagnosticPackageNames {
  // The temporary folder + the download URL's package name + "/"; empty
  // (names relative to the current folder) when the URL names no package.
  std::wstring workDirectory;
  std::wstring log;      // workDirectory + the log file name
  std::wstring logCopy;  // log + "_copy.log"
  std::wstring dump;     // log + ".dmp"
  std::wstring archive;  // workDirectory + stamp + ".zip"
  // The log file name up to its last '_' + "_" + stamp + ".zip"; empty when
  // it has no '_'.
  std::wstring uploadName;
};

// `tempDirectory` ends in '/'; `stamp` is one LocalTimeStamp() for both
// names that carry it.
DiagnosticPackageNames MakeDiagnosticPackageNames(const std::wstring& tempDirectory,
                                                  const std::wstring& downloadUrl,
                                                  const std::wstring& logFileName,
                                                  const std::wstring& stamp);

// A name that stays in the work directory: not empty, no '/', neither "."
// nor "..".
bool IsWorkDirectoryFileName(const std::wstring& name);
