// Where `make release` puts the release stub, and how a test that needs
// it says that it was not built.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace releasetest {

inline std::filesystem::path ReleaseDir() { return STUB_RELEASE_DIR; }
inline std::filesystem::path ReleaseStub() { return ReleaseDir() / "installer-stub"; }

#define SKIP_WITHOUT_RELEASE_STUB()                                  \
  if (!std::filesystem::is_regular_file(releasetest::ReleaseStub())) \
  GTEST_SKIP() << releasetest::ReleaseStub().string() << " is not built: run `make release`"

}  // namespace releasetest
