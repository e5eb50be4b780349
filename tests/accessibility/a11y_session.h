#pragma once
// The desktop's accessibility services, private to a test: a session bus of
// its own, the accessibility bus that at-spi-bus-launcher starts for it and
// the registry (at-spi2-registryd) listing the applications on that bus.
// Programs started with environment() join them, as on a desktop with a
// screen reader. Everything ends with the fixture.

#include <map>
#include <memory>
#include <string>

#include "fixtures/child_process.h"
#include "fixtures/private_bus.h"
#include "fixtures/temp_dir.h"

namespace test {

class A11ySession {
 public:
  // For programs on X display `display`.
  explicit A11ySession(const std::string& display);
  ~A11ySession();
  A11ySession(const A11ySession&) = delete;
  A11ySession& operator=(const A11ySession&) = delete;

  // The accessibility bus's address once the registry serves on it; empty
  // when the services could not be started.
  const std::string& busAddress() const { return busAddress_; }
  // What a program's environment needs to be read through this session.
  std::map<std::string, std::string> environment() const;
  // What the services printed, for a failure's message.
  std::string logs() const;

 private:
  // The services' own: the display and a runtime folder of the fixture's.
  std::map<std::string, std::string> ServiceEnvironment() const;

  TempDir dir_;
  PrivateBus session_;
  std::string display_;
  std::unique_ptr<ChildProcess> launcher_;
  std::unique_ptr<ChildProcess> registry_;
  std::string busAddress_;
};

}  // namespace test
