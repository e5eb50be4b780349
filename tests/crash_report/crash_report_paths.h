// Where the build put what these tests run.
#pragma once

#include <filesystem>

namespace crashtest {

inline std::filesystem::path StubctlProgram() { return CRASH_TEST_STUBCTL; }
inline std::filesystem::path CrashDriverProgram() { return CRASH_TEST_DRIVER; }
// The fuzzer's seed corpus, with every input that once went wrong.
inline std::filesystem::path FuzzCorpus() { return CRASH_TEST_CORPUS; }

}  // namespace crashtest
