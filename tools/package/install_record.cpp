/*
 * Keeps the list of files, each with the MD5 of its written bytes, and of folders that an
 * installation wrote, and reads and writes it as one text line per item. AddFile and AddFolder
 * build the lists, Merge folds an older record in, Save writes every file line (in path order,
 * from the map) before every folder line, and Load rebuilds a record, refusing the whole file if
 * any line is malformed. FileMd5 hashes a file as it is now on disk.
 */
#include "install_record.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "hash/md5.h"
#include "platform/file_contents.h"
#include "platform/file_open.h"
#include "platform/utf8.h"
#include "whole_file.h"

namespace fs = std::filesystem;

namespace package {
namespace {

// Far more than any product's list of files; a larger file is not a record.
constexpr std::size_t kMaxRecordSize = 16 << 20;

// Exactly 32 lowercase hex digits; an uppercase digest is refused.
bool IsMd5Hex(const std::string& text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

// A later call for the same path replaces the hash, so the record holds the last bytes written
// there.
void InstallRecord::AddFile(const fs::path& path, const std::string& md5Hex) {
  files_[path] = md5Hex;
}

void InstallRecord::AddFolder(const fs::path& path) {
  // A folder named twice keeps its first place, so the parents-before-children order stays intact.
  if (std::find(folders_.begin(), folders_.end(), path) == folders_.end()) {
    folders_.push_back(path);
  }
}

void InstallRecord::Merge(const InstallRecord& older) {
  // emplace never overwrites, so for a path both records name, this record's hash wins over the
  // older one.
  for (const auto& [path, md5] : older.files_) files_.emplace(path, md5);
  // The older folders were made first, so they go first.
  std::vector<fs::path> folders = older.folders_;
  for (const fs::path& folder : folders_) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  folders_ = std::move(folders);
}

std::optional<InstallRecord> InstallRecord::Load(const fs::path& dir, std::string& error) {
  const fs::path path = dir / kRecordName;
  // One byte over the limit is read, so that a file at exactly the limit is accepted and a larger
  // one shows up as size > kMaxRecordSize.
  const std::optional<std::string> text =
      platform::ReadOwnFileContents(platform::FromUtf8(path.string()), kMaxRecordSize + 1);
  if (!text || text->size() > kMaxRecordSize) {
    error = "cannot read the record " + path.string();
    return std::nullopt;
  }
  InstallRecord record;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // A line with no space gets an empty rest, which then fails the absolute-path check.
    const std::size_t kind = line.find(' ');
    const std::string type = line.substr(0, kind);
    std::string rest = kind == std::string::npos ? "" : line.substr(kind + 1);
    std::string md5;
    if (type == "file") {
      // Only the first two spaces split the line: "file <md5> /a b/c" gives md5 "<md5>" and path
      // "/a b/c", so paths may contain spaces.
      md5 = rest.substr(0, rest.find(' '));
      rest = rest.size() > md5.size() ? rest.substr(md5.size() + 1) : "";
    }
    const bool valid = (type == "folder" || (type == "file" && IsMd5Hex(md5))) &&
                       fs::path(rest).is_absolute();
    if (!valid) {
      error = "the record " + path.string() + " is damaged: \"" + line + "\"";
      return std::nullopt;
    }
    // A repeated file line overwrites the earlier hash; a repeated folder line is dropped by
    // AddFolder.
    if (type == "file") record.AddFile(rest, md5);
    if (type == "folder") record.AddFolder(rest);
  }
  return record;
}

bool InstallRecord::Save(const fs::path& dir, std::string& error) const {
  std::string text;
  for (const auto& [path, md5] : files_) text += "file " + md5 + " " + path.string() + "\n";
  for (const fs::path& folder : folders_) text += "folder " + folder.string() + "\n";
  return WriteWholeFile(dir / kRecordName, text, 0644, error);
}

std::optional<std::string> FileMd5(const fs::path& path) {
  const int fd = platform::OpenForReading(path.c_str());
  if (fd < 0) return std::nullopt;
  hash::Md5 md5;
  std::vector<char> buffer(1 << 20);
  // Reads in 1 MiB chunks and retries a read interrupted by a signal.
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // The descriptor is closed on both end of file and error before returning.
    if (got <= 0) {
      ::close(fd);
      if (got < 0) return std::nullopt;
      return hash::Md5::Hex(md5.Final());
    }
    md5.Update(buffer.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace package
