#include "download/file_md5.h"

#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hash/md5.h"
#include "platform/file_open.h"

namespace {

constexpr std::size_t kBlockSize = 1048576;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

FileMd5 ComputeFileMd5(const std::string& path) {
  FileMd5 result;
  // Not through a link: its target is no package of ours. A directory is
  // no file to hash either, as on Windows where opening it fails.
  const int fd = platform::OpenForReading(path.c_str());
  const std::unique_ptr<std::FILE, FileCloser> file(fd < 0 ? nullptr : ::fdopen(fd, "rb"));
  if (!file) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    result.error = path + ": " + (error == EISDIR ? "is a directory" : std::strerror(error));
    return result;
  }
  // Blocks this large go straight into our buffer; a stdio buffer would
  // only add a copy.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBlockSize);
  hash::Md5 md5;
  for (;;) {
    const std::size_t got = std::fread(buffer.get(), 1, kBlockSize, file.get());
    md5.Update(buffer.get(), got);
    if (got == kBlockSize) continue;
    if (std::ferror(file.get())) {
      result.status = FileMd5Status::kReadError;
      result.error = path + ": read error: " + std::strerror(errno);
      return result;
    }
    break;
  }
  result.status = FileMd5Status::kOk;
  result.hex = hash::Md5::Hex(md5.Final());
  return result;
}
