// Writes a new ZIP archive (deflated entries, UTF-8 names) with libzip.
// Used for the skin package of a stub and for diagnostic packages.
//
// Entries are snapshots: a file is stored as it was when added, so a log
// that is still growing cannot make Close fail. Files up to
// kInMemoryFileLimit are read at once. Larger ones would cost their size in
// memory (a log can reach gigabytes), so they are streamed from disk when
// Close writes the archive: through the descriptor opened when they were
// added and only up to the length they had then. What is appended later is
// left out, and renaming or deleting the file meanwhile does not matter;
// a file that shrank makes Close fail. Only rewriting a large file's bytes
// in place before Close would reach the archive, so callers add copies that
// nothing writes to.
//
// Nothing appears at the path until Close succeeds; libzip writes a
// temporary file beside it and renames it into place. Destroying a writer
// that was not closed discards the archive.
#pragma once

#include <cstddef>
#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <vector>

class FileStream;
struct zip;
struct zip_source;

class ZipWriter {
 public:
  static constexpr std::size_t kInMemoryFileLimit = 4 * 1024 * 1024;

  // nullptr when the file cannot be created (missing directory, no write
  // permission, a directory of that name). Whatever has the name, a link
  // included, is replaced by Close, never written through.
  static std::unique_ptr<ZipWriter> Create(const std::wstring& path);

  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // false when the name is empty, absolute, ends in '/' or is already in
  // the archive, when the source is no readable regular file (a link is
  // not followed), or after Close. Names use '/' between folders.
  bool AddFile(const std::wstring& entryName, const std::wstring& sourcePath);
  // The same for the file open at `fd` (the caller keeps it), read from its
  // start: a file the caller made itself, with no path to look up again.
  bool AddDescriptor(const std::wstring& entryName, int fd);
  bool AddBuffer(const std::wstring& entryName, std::vector<unsigned char> bytes);

  // Writes the archive; false when it cannot be written. An archive without
  // entries is still written (as an empty ZIP). Only the first call writes.
  bool Close();

  // Why the last failed call failed, for messages.
  const std::string& LastError() const { return lastError_; }

 private:
  ZipWriter(zip* archive, std::string path);
  // Takes over `fd` (or -1 and errno), the file `source` names in messages.
  bool AddOpened(const std::wstring& entryName, const std::string& source, int fd);
  zip_source* BufferSource(std::vector<unsigned char> bytes);
  // Takes over `source`, which may be null (its error is the archive's).
  bool AddEntry(const std::string& name, zip_source* source, std::time_t modified);
  bool Fail(std::string message);

  zip* archive_;
  std::string path_;
  // libzip reads entry data only in zip_close, so the bytes and the opened
  // large files live until then.
  std::list<std::vector<unsigned char>> contents_;
  struct StreamedFile {
    std::string entryName;
    std::unique_ptr<FileStream> stream;
  };
  std::list<StreamedFile> streams_;
  std::size_t entryCount_ = 0;
  std::string lastError_;
};
