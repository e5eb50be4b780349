#pragma once
// The program's crash handler: a fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE),
// an abort (std::terminate, a failed assert) or a trap ends in
// UnhandledExceptionHandler, which writes a minidump beside the log, may
// start the program again to report it, and ends the process with the
// signal's default action. See crash_handler.cpp for the road.

#include <signal.h>

#include <string>

#include "crash/crash_handler_client.h"

namespace crash {

struct CrashHandlerSettings {
  std::string fileVersion;    // the executable's "%d.%d.%d.%d"
  std::string tempDirectory;  // with its trailing '/'
};

class CrashHandler {
 public:
  // Normal context, first thing in main, on the main thread (which gets the
  // alternate signal stack a stack overflow needs). Reserves all the memory
  // a crash will need. `client` lives for the rest of the process. False
  // when the memory or a signal cannot be had; a second call does nothing.
  static bool Install(const CrashHandlerSettings& settings, CrashHandlerClient& client);

  // The signal numbers handled.
  static constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
};

// The handler of the crash signals (SA_SIGINFO, on the alternate stack).
void UnhandledExceptionHandler(int signal, siginfo_t* info, void* context);

}  // namespace crash
