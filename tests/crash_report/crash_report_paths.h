// Where the build put what these tests run.
#pragma once

#include <filesystem>

namespace crashtest {

inline std::filesystem::path StubctlProgram() { return CRASH_TEST_STUBCTL; }
inline std::filesystem::path CrashDriverProgram() { return CRASH_TEST_DRIVER; }
// How a release splits its debug information off its program.
inline std::filesystem::path SplitDebugScript() { return CRASH_TEST_SPLIT_DEBUG; }
// The fuzzer's seed corpus, with every input that once went wrong.
inline std::filesystem::path FuzzCorpus() { return CRASH_TEST_CORPUS; }

}  // namespace crashtest
