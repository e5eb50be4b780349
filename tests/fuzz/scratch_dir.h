#pragma once
// The one folder a fuzz target may write in: made once per process under
// the system temporary folder and removed at exit. HOME, TMPDIR and the XDG
// folders point into it, so that nothing the code under test writes for
// the user lands anywhere else.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace fuzz {

inline const std::filesystem::path& ScratchDir() {
  struct Dir {
    Dir() {
      std::string name = (std::filesystem::temp_directory_path() / "stub-fuzz-XXXXXX").string();
      if (!::mkdtemp(name.data())) std::abort();
      path = name;
      for (const char* variable : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                   "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        ::setenv(variable, name.c_str(), 1);
      }
    }
    ~Dir() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
  };
  static const Dir dir;
  return dir.path;
}

}  // namespace fuzz
