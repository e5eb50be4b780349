// A file's new contents written beside it and renamed over it, standing in
// for writing to a temporary file and MoveFileEx(MOVEFILE_REPLACE_EXISTING).
//
// Linux: the new file is made with O_EXCL under a name nobody can guess
// (mode 0600), and the rename replaces whatever has the name, a link
// included, without following it: a link planted there is never written
// through. Readers see the old file or the whole new one, never half.
#pragma once

#include <string>

namespace platform {

class FileReplacement {
 public:
  // Creates the new file `target` + ".XXXXXX"; see error().
  explicit FileReplacement(const std::wstring& target);
  // Removes the new file unless it was committed; the descriptor is closed.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The new file, open for reading and writing; -1 when it could not be made.
  int fd() const { return fd_; }
  // 0, or the errno of the first failure (creating, then committing).
  int error() const { return error_; }

  // Writes all of `bytes` at the current offset; false (error() set) on
  // failure.
  bool Write(const std::string& bytes);
  // Renames the new file over the target; 0 or errno (EISDIR for a folder
  // at the target). The descriptor stays open and still reads the file.
  int Commit();

 private:
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
};

}  // namespace platform
