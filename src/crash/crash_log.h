#pragma once
// The crash handler's lines in the program's log, written in the compromised
// context: the logger takes locks, so each line goes out with write(2), in
// the logger's own format ("%datetime--[Thread](%thread) %msg") and to the
// same places, standard output and the log file.

#include <string_view>

#include "crash/local_clock.h"

namespace crash {

class CrashLog {
 public:
  explicit CrashLog(const LocalClock& clock) : clock_(clock) {}

  // Appends to `path` from now on; null or empty: standard output only.
  void Open(const char* path);
  void Close();

  // `message` as the program writes it, with its leading blank.
  void Line(std::string_view message) const;

 private:
  const LocalClock& clock_;
  int fd_ = -1;
};

}  // namespace crash
