#pragma once
// The dump's file as its writer fills it: space is taken at the end and
// filled at known offsets, so a list can be reserved before its entries
// are known. The first failure is kept; later writes are skipped.

#include <cstddef>
#include <string_view>

#include "crash/minidump_format.h"

namespace crash {

class DumpFile {
 public:
  explicit DumpFile(int fd) : fd_(fd) {}

  // `size` bytes at the end, aligned for 8-byte fields; their offset.
  minidump::MDRVA Reserve(std::size_t size);
  void WriteAt(minidump::MDRVA offset, const void* data, std::size_t size);
  template <typename T>
  void WriteAt(minidump::MDRVA offset, const T& object) {
    WriteAt(offset, &object, sizeof object);
  }

  minidump::MDLocationDescriptor Append(const void* data, std::size_t size);
  template <typename T>
  minidump::MDLocationDescriptor Append(const T& object) {
    return Append(&object, sizeof object);
  }
  // More bytes right after `location`, which must end the file so far.
  void Extend(minidump::MDLocationDescriptor& location, const void* data, std::size_t size);
  // An MDString: `utf8` as UTF-16LE (bytes that are not UTF-8 become
  // U+FFFD), zero-terminated; its offset.
  minidump::MDRVA AppendString(std::string_view utf8);

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }  // errno of the first failure

 private:
  int fd_;
  std::size_t end_ = 0;
  int error_ = 0;
};

}  // namespace crash
