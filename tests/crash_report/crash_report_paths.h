// Where the build put what these tests run.
#pragma once

#include <filesystem>

namespace crashtest {

inline std::filesystem::path StubctlProgram() { return CRASH_TEST_STUBCTL; }

}  // namespace crashtest
