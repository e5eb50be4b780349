// The "-dmp " and "-close" runs' work: the log (and after a crash its dumps)
// zipped in the work directory and sent to the log-upload endpoint.
#include <easylogging++.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "Common/diagnostic_package_names.h"
#include "Common/startup_collaborators.h"
#include "download/CLibcurlTool.h"
#include "platform/file_copy.h"
#include "platform/file_open.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "system/file_version.h"
#include "system/text_conversion.h"
#include "system/time_stamp.h"
#include "zip/zip_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr char kProductId[] = "BNCqpbozze8543";

struct PackageEntry {
  std::wstring name;
  std::wstring source;
};

fs::path PathOf(const std::wstring& path) { return fs::path(platform::ToUtf8(path)); }

// A regular file itself: a link in the work directory could point anywhere.
bool IsPlainFile(const std::wstring& path) {
  std::error_code error;
  return fs::symlink_status(PathOf(path), error).type() == fs::file_type::regular;
}

// The regular files of the folder whose names end in ".dmp", sorted.
std::vector<std::wstring> DumpFileNames(const std::wstring& workDirectory) {
  std::vector<std::wstring> names;
  std::error_code error;
  const fs::path folder = workDirectory.empty() ? fs::path(".") : PathOf(workDirectory);
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::wstring name = platform::FromUtf8(it->path().filename().string());
    std::error_code vanished;  // the entry only; the listing goes on
    if (name.ends_with(L".dmp") && it->symlink_status(vanished).type() == fs::file_type::regular) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What goes in beside the log copy.
std::vector<PackageEntry> PackageEntries(const DiagnosticPackageNames& names,
                                         const std::wstring& logFileName,
                                         const std::wstring& extraFile, bool crashFlag) {
  std::vector<PackageEntry> entries;
  if (crashFlag && IsPlainFile(names.dump)) {
    entries.push_back({logFileName + L".dmp", names.dump});
  } else if (crashFlag) {
    for (const std::wstring& dump : DumpFileNames(names.workDirectory)) {
      entries.push_back({dump, names.workDirectory + dump});
    }
  }
  if (!extraFile.empty() && IsPlainFile(extraFile)) {
    entries.push_back({extraFile.substr(extraFile.rfind(L'/') + 1), extraFile});
  }
  return entries;
}

// The log copy (read through `logCopy`, the file just made) must go in; a
// dump that cannot is left out.
bool FillArchive(ZipWriter& writer, const std::wstring& logFileName, int logCopy,
                 const std::vector<PackageEntry>& entries) {
  if (!writer.AddDescriptor(logFileName, logCopy)) {
    LOG(INFO) << " Diagnostic package: " << WideToAnsi(logFileName)
              << " left out: " << writer.LastError();
    return false;
  }
  for (const PackageEntry& entry : entries) {
    if (writer.AddFile(entry.name, entry.source)) continue;
    LOG(INFO) << " Diagnostic package: " << WideToAnsi(entry.name)
              << " left out: " << writer.LastError();
  }
  if (!writer.Close()) {
    LOG(INFO) << " Diagnostic package: " << writer.LastError();
    return false;
  }
  return true;
}

void Remove(const std::wstring& path) {
  std::error_code ignored;
  fs::remove(PathOf(path), ignored);
}

// libzip renames the archive over the file of its name and gives it that
// file's mode: a new file of the user's alone, made here first, keeps the
// archive his alone too. Nothing is left at the name when it fails.
bool WriteArchive(const std::wstring& path, const std::wstring& logFileName, int logCopy,
                  const std::vector<PackageEntry>& entries) {
  const int placeholder = platform::OpenForWriting(platform::ToUtf8(path).c_str(),
                                                   platform::WriteOpening::kCreateNew);
  if (placeholder >= 0) ::close(placeholder);
  const std::unique_ptr<ZipWriter> writer = placeholder >= 0 ? ZipWriter::Create(path) : nullptr;
  if (!writer) LOG(INFO) << " Diagnostic package: cannot create " << WideToAnsi(path);
  if (writer && FillArchive(*writer, logFileName, logCopy, entries)) return true;
  if (placeholder >= 0) Remove(path);
  return false;
}

}  // namespace

void UploadDiagnosticPackage(const std::wstring& logFileName, const std::string& category,
                             const std::wstring& extraFile, const std::wstring& downloadUrl,
                             bool crashFlag) {
  LOG(INFO) << " Diagnostic package of \"" << WideToAnsi(logFileName) << "\", " << category;
  if (!IsWorkDirectoryFileName(logFileName)) {
    LOG(INFO) << " Diagnostic package refused: \"" << WideToAnsi(logFileName)
              << "\" is no file name of the work directory";
    return;
  }
  const DiagnosticPackageNames names = MakeDiagnosticPackageNames(
      platform::GetTempDir(), downloadUrl, logFileName, LocalTimeStamp());
  if (!IsPlainFile(names.log)) {
    LOG(INFO) << " Diagnostic package: no log file " << WideToAnsi(names.log)
              << ", nothing to upload";
    return;
  }
  int logCopy = -1;
  if (const int error = platform::CopyRegularFile(names.log, names.logCopy, &logCopy); error != 0) {
    LOG(INFO) << " Diagnostic package: cannot copy the log to " << WideToAnsi(names.logCopy) << ": "
              << std::strerror(error);
    return;
  }
  const bool written = WriteArchive(names.archive, logFileName, logCopy,
                                    PackageEntries(names, logFileName, extraFile, crashFlag));
  ::close(logCopy);
  if (!written) return;
  const int uploaded = CLibcurlTool().UploadFile(
      platform::ToUtf8(names.archive), WideToAnsi(names.uploadName), kProductId,
      GetFileVersionText(platform::GetExecutablePath()), category.empty() ? "default" : category);
  LOG(INFO) << " Upload diagnostic package " << WideToAnsi(names.archive) << ": " << uploaded;
  // A failed upload keeps both, so the files can still be sent by hand.
  if (uploaded == 0) {
    Remove(names.archive);
    Remove(names.logCopy);
  }
}
