#pragma once
// Deliberate crashes: the settings file's CrashTest switch, and a test hook
// that lets tests crash a real stub at a chosen place.

namespace crash {

enum class TestCrashPlace { kStartup, kDownloadWorker, kFlowThread };

// Test hook: STUB_TEST_CRASH="startup|download-worker|flow-thread[:abort|:stack-overflow|:among-50-threads]", read once at start.
void ReadTestCrashRequest();

// Crashes when the test hook names `place` (by a null write unless it says
// otherwise); does nothing in any other run.
void CrashHereIfRequested(TestCrashPlace place);

// A write through a null pointer: SIGSEGV on this thread.
[[noreturn]] void WriteThroughNullPointer();

// `count` threads that work and sleep by turns, as busy ones do, running
// when it returns: the hook's "among-50-threads", and the benchmark's.
void StartBusyThreads(int count);

}  // namespace crash
