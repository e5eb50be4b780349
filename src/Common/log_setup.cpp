#include "Common/log_setup.h"

#include <easylogging++.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/file_open.h"
#include "system/text_conversion.h"

void ConfigureLogFile(const std::wstring& logPath) {
  // easylogging++ opens the file by its name, following a link found there:
  // made (or found) here first as a file of our own, it is that file.
  const std::string file = WideToAnsi(logPath);
  const int fd = platform::OpenForWriting(file.c_str(), platform::WriteOpening::kAppendOrCreate);
  const int error = fd >= 0 ? 0 : errno;
  if (fd >= 0) ::close(fd);

  el::Configurations conf;
  conf.setToDefault();
  conf.set(el::Level::Info, el::ConfigurationType::Format, "%datetime--[Thread](%thread) %msg");
  conf.set(el::Level::Info, el::ConfigurationType::Enabled, "true");
  conf.set(el::Level::Info, el::ConfigurationType::ToStandardOutput, "true");
  conf.set(el::Level::Info, el::ConfigurationType::ToFile, error == 0 ? "true" : "false");
  if (error == 0) conf.set(el::Level::Info, el::ConfigurationType::Filename, file);
  {
    // Other threads may be logging: a line holds its logger's lock from
    // its first word to its dispatch.
    el::Logger* logger = el::Loggers::getLogger("default");
    const std::lock_guard<el::base::threading::Mutex> guard(logger->lock());
    el::Loggers::reconfigureLogger(logger, conf);
  }
  if (error != 0) {
    LOG(INFO) << " The log file " << file << " cannot be opened: " << std::strerror(error);
  }
}
