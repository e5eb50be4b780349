/*
 * Writes `bytes` through a `platform::FileReplacement`, sets `mode` on its open descriptor, then
 * commits. The first step to fail stops the later ones and supplies the errno for `error`.
 */
#include "whole_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/file_replacement.h"
#include "platform/utf8.h"

namespace package {

bool WriteWholeFile(const std::filesystem::path& target, const std::string& bytes, mode_t mode,
                    std::string& error) {
  platform::FileReplacement file(platform::FromUtf8(target.string()));
  int failure = file.Write(bytes) ? 0 : file.error();
  if (failure == 0 && ::fchmod(file.fd(), mode) != 0) failure = errno;
  if (failure == 0) failure = file.Commit();
  if (failure != 0) {
    error = "cannot write " + target.string() + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

}  // namespace package
