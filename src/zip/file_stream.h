// A file's first bytes as a libzip source, read from disk only while the
// archive is written, so that a large file never sits in memory.
#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <string>

class FileStream {
 public:
  // Takes over the open descriptor `fd`; the entry will be its first
  // `length` bytes.
  FileStream(int fd, std::uint64_t length, std::time_t modified);
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // A source reading this stream; nullptr on failure (the archive's error
  // says why). The stream must outlive the source.
  zip_source_t* Source(zip_t* archive);

  // The file ended before `length` when libzip read it.
  bool shrank() const { return shrank_; }

 private:
  static zip_int64_t Callback(void* self, void* data, zip_uint64_t size, zip_source_cmd_t command);
  zip_int64_t Read(void* data, zip_uint64_t size);

  int fd_;
  std::uint64_t length_;
  std::time_t modified_;
  std::uint64_t offset_ = 0;
  bool shrank_ = false;
  zip_error_t error_;
};
