// What an installation wrote, kept in the product folder as "uninstall.dat"
// so that its uninstaller removes exactly that: every file with the MD5 of
// the bytes written (a file changed since is not ours any more and stays),
// and every folder the installation made (removed only when empty).
//
// One line per item, absolute paths:
//   file <md5 hex> <path>
//   folder <path>
// A reinstallation into the same folder merges its record into the old one,
// so that folders the first run made are still removed.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace package {

inline constexpr char kRecordName[] = "uninstall.dat";
inline constexpr char kUninstallerName[] = "uninstall";

class InstallRecord {
 public:
  void AddFile(const std::filesystem::path& path, const std::string& md5Hex);
  void AddFolder(const std::filesystem::path& path);
  // Items of `older` this record does not name already, files first.
  void Merge(const InstallRecord& older);

  // file path -> MD5 hex
  const std::map<std::filesystem::path, std::string>& Files() const { return files_; }
  // In the order they were made: parents before children.
  const std::vector<std::filesystem::path>& Folders() const { return folders_; }

  // The record in the folder `dir`, never read through a link; nullopt with
  // `error` set when it is missing, not ours or damaged.
  static std::optional<InstallRecord> Load(const std::filesystem::path& dir, std::string& error);
  // Writes the record into `dir`, replacing an older one; false with `error`.
  bool Save(const std::filesystem::path& dir, std::string& error) const;

 private:
  std::map<std::filesystem::path, std::string> files_;
  std::vector<std::filesystem::path> folders_;
};

// MD5 hex of the regular file at `path`, read without following a link;
// nullopt when it cannot be read.
std::optional<std::string> FileMd5(const std::filesystem::path& path);

}  // namespace package
