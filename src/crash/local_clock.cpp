/*
 * Capture stores the zone's UTC offset once. Now adds it to the realtime seconds, and FromUtc and
 * CivilFromDays split the sum into calendar fields by pure arithmetic.
 */
#include "crash/local_clock.h"

namespace crash {

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian), after
// Howard Hinnant's days_from_civil inverse.
void CivilFromDays(long days, int& year, int& month, int& day) {
  // Counting from 0000-03-01 puts leap days at a year's end. For 1970-01-01, 0 becomes 719468,
  // with era 4, year of era 369, day of year 306 and month index 10, which gives month 1, day 1
  // and year 369 + 1600 + 1 = 1970.
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long dayOfEra = days - era * 146097;
  const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

void LocalClock::Capture() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If localtime_r fails, the offset stays as it was, which is 0 before any capture.
  if (::localtime_r(&now, &local)) offsetSeconds_ = local.tm_gmtoff;
}

LocalTime LocalClock::Now() const {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return FromUtc(now.tv_sec, offsetSeconds_, static_cast<int>(now.tv_nsec / 1000000));
}

LocalTime LocalClock::FromUtc(std::time_t seconds, long offsetSeconds, int millisecond) {
  const long long local = static_cast<long long>(seconds) + offsetSeconds;
  long long days = local / 86400;
  long long rest = local % 86400;
  // This floors times before the epoch. A local time of -1 gives days -1 and rest 86399, which is
  // 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  LocalTime time;
  CivilFromDays(static_cast<long>(days), time.year, time.month, time.day);
  time.hour = static_cast<int>(rest / 3600);
  time.minute = static_cast<int>(rest / 60 % 60);
  time.second = static_cast<int>(rest % 60);
  time.millisecond = millisecond;
  return time;
}

}  // namespace crash
