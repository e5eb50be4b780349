/*
 * Builds every path of a diagnostic package from the temporary folder, the download URL's package
 * name, the log file name and one time stamp, and checks that a log name cannot leave the work
 * directory.
 */
#include "Common/diagnostic_package_names.h"

#include "system/url_rules.h"

DiagnosticPackageNames MakeDiagnosticPackageNames(const std::wstring& tempDirectory,
                                                  const std::wstring& downloadUrl,
                                                  const std::wstring& logFileName,
                                                  const std::wstring& stamp) {
  DiagnosticPackageNames names;
  const std::wstring packageName = PackageNameOfUrl(downloadUrl);
  if (!packageName.empty()) names.workDirectory = tempDirectory + packageName + L"/";
  names.log = names.workDirectory + logFileName;
  names.logCopy = names.log + L"_copy.log";
  names.dump = names.log + L".dmp";
  names.archive = names.workDirectory + stamp + L".zip";
  // With log "app_7.log" and stamp S the upload name is "app_S.zip"; a name without '_' leaves it
  // empty.
  const std::size_t underscore = logFileName.rfind(L'_');
  if (underscore != std::wstring::npos) {
    names.uploadName = logFileName.substr(0, underscore) + L"_" + stamp + L".zip";
  }
  return names;
}

bool IsWorkDirectoryFileName(const std::wstring& name) {
  return !name.empty() && name.find(L'/') == std::wstring::npos && name != L"." && name != L"..";
}
