#pragma once
// Local wall-clock time readable in the compromised context: localtime_r
// may take the time zone lock, so the offset from UTC is taken once in
// normal context and the rest is arithmetic.

#include <ctime>

namespace crash {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

class LocalClock {
 public:
  // Normal context: the zone's offset now (a run does not outlive many
  // daylight-saving changes).
  void Capture();

  // Compromised context.
  LocalTime Now() const;
  static LocalTime FromUtc(std::time_t seconds, long offsetSeconds, int millisecond);

 private:
  long offsetSeconds_ = 0;
};

}  // namespace crash
