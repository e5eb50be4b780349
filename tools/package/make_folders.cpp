/*
 * Tries mkdir on each growing prefix of the path; a prefix that already exists as a folder is
 * passed over, so only the folders this call made are appended.
 */
#include "make_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace package {

bool MakeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made,
                 std::string& error) {
  std::filesystem::path walked;
  for (const std::filesystem::path& part : folder) {
    walked /= part;
    if (::mkdir(walked.c_str(), 0755) == 0) {
      made.push_back(walked);
    } else if (errno != EEXIST || !std::filesystem::is_directory(walked)) {
      error = walked.string() + ": " + (errno == EEXIST ? "a file is in the way" : std::strerror(errno));
      return false;
    }
  }
  return true;
}

}  // namespace package
