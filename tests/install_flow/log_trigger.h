#pragma once
// Runs an action on the logging thread the moment a given message is
// logged, before the logging call returns: a test can change the world
// between two steps of the flow thread (for example before a download
// round begins). One trigger at a time.

#include <easylogging++.h>

#include <functional>
#include <mutex>
#include <string>

#include "fixtures/log_dispatch.h"

namespace flowtest {

class LogTriggerDispatch : public el::LogDispatchCallback {
 public:
  struct Trigger {
    std::string message;
    std::function<void()> action;
  };
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static Trigger& Current() {
    static Trigger trigger;
    return trigger;
  }

 protected:
  void handle(const el::LogDispatchData* data) override {
    std::lock_guard<std::mutex> guard(Lock());
    if (Current().action && data->logMessage()->message() == Current().message) Current().action();
  }
};

class LogTrigger {
 public:
  LogTrigger(std::string message, std::function<void()> action) {
    {
      std::lock_guard<std::mutex> guard(LogTriggerDispatch::Lock());
      LogTriggerDispatch::Current() = {std::move(message), std::move(action)};
    }
    test::InstallLogDispatch<LogTriggerDispatch>("flow-test-trigger");
  }
  ~LogTrigger() {
    test::UninstallLogDispatch<LogTriggerDispatch>("flow-test-trigger");
    std::lock_guard<std::mutex> guard(LogTriggerDispatch::Lock());
    LogTriggerDispatch::Current() = {};
  }
  LogTrigger(const LogTrigger&) = delete;
  LogTrigger& operator=(const LogTrigger&) = delete;
};

}  // namespace flowtest
