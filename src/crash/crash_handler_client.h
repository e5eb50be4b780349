#pragma once
// What the crash handler asks of the program it guards. Every method is
// called from the signal handler, in the compromised context (see
// crash_handler.cpp): implementations read lock-free atomics and memory
// that stays put, and call async-signal-safe functions only.

namespace crash {

// The single-instance mutex's release: each result with the errno after it.
struct MutexRelease {
  bool released = false;
  int releaseError = 0;
  bool closed = false;
  int closeError = 0;
};

class CrashHandlerClient {
 public:
  virtual ~CrashHandlerClient() = default;

  // The crash-report switch: 1 or 2 asks for the "-dmp" run after a dump.
  virtual int ReportSwitch() const = 0;
  // The program's log file, NUL-terminated; null or empty before there is one.
  virtual const char* LogPath() const = 0;
  // The downloader id, which names a dump written before there is a log.
  virtual int DownloaderId() const = 0;
  // Releases and closes the single-instance mutex when this process holds
  // it; false when it does not.
  virtual bool ReleaseInstanceMutex(MutexRelease& result) = 0;
};

}  // namespace crash
