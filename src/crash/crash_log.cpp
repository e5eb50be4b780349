/*
 * Builds each line in a 1024-byte TextBuilder as date, time with milliseconds, the calling
 * thread's pthread_t and the message, then hands the same bytes to WriteAll for standard output
 * and, once Open has succeeded, for the log file.
 */
#include "crash/crash_log.h"

#include <pthread.h>
#include <unistd.h>

#include "crash/signal_safe_io.h"
#include "crash/text_builder.h"
#include "platform/file_open.h"

namespace crash {

void CrashLog::Open(const char* path) {
  // Closing first means a second Open never leaves the earlier descriptor open, and a failed open
  // leaves fd_ at -1, so output goes to standard output only.
  Close();
  if (path && *path) fd_ = platform::OpenForWriting(path, platform::WriteOpening::kAppendExisting);
}

void CrashLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void CrashLog::Line(std::string_view message) const {
  // Now only adds the offset captured earlier to the realtime clock, so no time-zone lock is taken
  // here.
  const LocalTime now = clock_.Now();
  TextBuilder<1024> line;
  // %datetime's default "%Y-%M-%d %H:%m:%s,%g"; %thread is std::thread::id,
  // which glibc's library prints as the pthread_t number.
  line.AddNumber(now.year, 4).Add("-").AddNumber(now.month, 2).Add("-").AddNumber(now.day, 2);
  line.Add(" ").AddNumber(now.hour, 2).Add(":").AddNumber(now.minute, 2).Add(":");
  line.AddNumber(now.second, 2).Add(",").AddNumber(now.millisecond, 3);
  line.Add("--[Thread](").AddNumber(static_cast<unsigned long>(::pthread_self())).Add(") ");
  line.Add(message).Add("\n");
  WriteAll(STDOUT_FILENO, line.c_str(), line.size());
  if (fd_ >= 0) WriteAll(fd_, line.c_str(), line.size());
}

}  // namespace crash
