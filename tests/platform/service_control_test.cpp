/*
 * Tests StopService against a fake systemd manager on a private D-Bus bus, reached through
 * DBUS_SYSTEM_BUS_ADDRESS. FakeSystemd exports the manager object with GetUnit and StopUnit, and
 * the unit object with ActiveState, then takes the systemd bus name. It records every manager call
 * and counts state reads under one mutex. The tests expect this flow: GetUnit, then a read of
 * ActiveState. StopUnit with mode "replace" follows only for active or reloading units, and
 * ActiveState is then polled until it reads inactive or the time limit passes. The timing tests
 * bound the limit when the manager or the bus never answers.
 */
#include "platform/service_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures/bus_peer.h"
#include "fixtures/private_bus.h"
#include "fixtures/scoped_env.h"
#include "fixtures/silent_socket.h"

namespace {

using platform::ServiceStopResult;
using platform::StopService;
using Clock = std::chrono::steady_clock;

// Introspection data with only the manager methods the stop flow needs.
constexpr char kManagerXml[] = R"(<node>
  <interface name="org.freedesktop.systemd1.Manager">
    <method name="GetUnit">
      <arg type="s" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="StopUnit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="o" direction="out"/>
    </method>
  </interface>
</node>)";
constexpr char kUnitXml[] = R"(<node>
  <interface name="org.freedesktop.systemd1.Unit">
    <property name="ActiveState" type="s" access="read"/>
  </interface>
</node>)";

constexpr wchar_t kService[] = L"CorvaneWinAdService";
constexpr char kUnitName[] = "CorvaneWinAdService.service";
// The object path of the unit, with '.' written as _2e, as systemd escapes object paths.
constexpr char kUnitPath[] = "/org/freedesktop/systemd1/unit/CorvaneWinAdService_2eservice";

// How the fake service manager behaves.
struct FakeUnit {
  // False makes GetUnit answer NoSuchUnit.
  bool loaded = true;
  std::string state = "active";
  // ActiveState reads after StopUnit that still say "deactivating"; -1: forever.
  int readsWhileStopping = 2;
  std::string stopError = {};  // the D-Bus error StopUnit answers with, if any
  bool answersCalls = true;    // false: the manager never replies
};

// systemd's manager with one unit, as far as stopping a service needs.
class FakeSystemd {
 public:
  // The fake holds its own copy of the unit; the state changes made by the calls stay inside it.
  FakeSystemd(const std::string& address, FakeUnit unit) : peer_(address), unit_(std::move(unit)) {}
  ~FakeSystemd() {
    // Invocations kept unanswered hold a reference taken when they arrived, and it is dropped
    // here.
    for (GDBusMethodInvocation* invocation : unanswered_) g_object_unref(invocation);
  }

  // Exports the manager, exports the unit with a property getter and no methods, then takes the
  // name. Returns false at the first step that fails.
  bool Start() {
    return peer_.Export("/org/freedesktop/systemd1", kManagerXml,
                        [this](const std::string& method, GVariant* parameters,
                               GDBusMethodInvocation* invocation) {
                          OnManagerCall(method, parameters, invocation);
                        }) &&
           peer_.Export(kUnitPath, kUnitXml, {},
                        [this](const std::string& property) { return GetProperty(property); }) &&
           peer_.OwnName("org.freedesktop.systemd1");
  }

  // Returns a copy under the lock the callbacks take.
  std::vector<std::string> calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  int stateReads() const {
    const std::lock_guard lock(mutex_);
    return stateReads_;
  }

 private:
  void OnManagerCall(const std::string& method, GVariant* parameters,
                     GDBusMethodInvocation* invocation) {
    const std::lock_guard lock(mutex_);
    const gchar* unit = nullptr;
    // Both methods take the unit name first. "&s" borrows the string from the variant, so it needs
    // no free.
    g_variant_get_child(parameters, 0, "&s", &unit);
    // Recorded as "GetUnit <unit>" or "StopUnit <unit> <mode>".
    std::string call = method + " " + unit;
    if (method == "StopUnit") {
      const gchar* mode = nullptr;
      g_variant_get_child(parameters, 1, "&s", &mode);
      call += std::string(" ") + mode;
    }
    calls_.push_back(call);
    // The call is recorded before it is held back, so the tests can still see that it arrived.
    if (!unit_.answersCalls) {
      unanswered_.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
      return;
    }
    if (method == "GetUnit") {
      // Any other unit name also gets NoSuchUnit.
      if (!unit_.loaded || std::string(unit) != kUnitName) {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.systemd1.NoSuchUnit", "Unit not loaded.");
      } else {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kUnitPath));
      }
    } else if (!unit_.stopError.empty()) {
      g_dbus_method_invocation_return_dbus_error(invocation, unit_.stopError.c_str(), "refused");
    } else {
      // A successful stop turns the unit to "deactivating" and starts counting reads. A job path
      // is returned, as systemd does.
      unit_.state = "deactivating";
      stopping_ = true;
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(o)", "/org/freedesktop/systemd1/job/42"));
    }
  }

  GVariant* GetProperty(const std::string& property) {
    const std::lock_guard lock(mutex_);
    if (property != "ActiveState") return nullptr;
    ++stateReads_;
    // Reads before the stop do not count. With readsWhileStopping 2, the counter reaches the check
    // at 0 and 1, which read "deactivating", and at 2, which flips to "inactive". A value of -1
    // never flips.
    if (stopping_ && unit_.readsWhileStopping >= 0 &&
        readsAfterStop_++ >= unit_.readsWhileStopping) {
      unit_.state = "inactive";
    }
    return g_variant_new_string(unit_.state.c_str());
  }

  test::BusPeer peer_;
  mutable std::mutex mutex_;
  FakeUnit unit_;
  bool stopping_ = false;
  int readsAfterStop_ = 0;
  int stateReads_ = 0;
  std::vector<std::string> calls_;
  std::vector<GDBusMethodInvocation*> unanswered_;
};

class ServiceControlTest : public testing::Test {
 protected:
  // bus_ is declared before systemBus_, so its address exists when the variable is set.
  void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start"; }

  // StopService's result, and in `elapsedMs` how long it took.
  static ServiceStopResult TimedStop(int timeLimitMs, long long& elapsedMs) {
    const Clock::time_point start = Clock::now();
    const ServiceStopResult result = StopService(kService, timeLimitMs);
    elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return result;
  }

  test::PrivateBus bus_;
  test::ScopedEnv systemBus_{"DBUS_SYSTEM_BUS_ADDRESS", bus_.address()};
};

// stopRequested says whether a StopUnit call is expected after GetUnit.
struct StopCase {
  const char* name;
  FakeUnit unit;
  ServiceStopResult expected;
  bool stopRequested;
};

class StopServiceCases : public ServiceControlTest,
                         public testing::WithParamInterface<StopCase> {};

TEST_P(StopServiceCases, AnswersAsTheServiceManagerDoes) {
  const StopCase& c = GetParam();
  FakeSystemd systemd(bus_.address(), c.unit);
  ASSERT_TRUE(systemd.Start());
  // The 10 s limit is far above what any of these cases needs.
  const ServiceStopResult result = StopService(kService, 10000);
  EXPECT_EQ(result, c.expected) << platform::ServiceStopResultText(result);
  std::vector<std::string> expectedCalls{"GetUnit CorvaneWinAdService.service"};
  if (c.stopRequested) expectedCalls.push_back("StopUnit CorvaneWinAdService.service replace");
  EXPECT_EQ(systemd.calls(), expectedCalls);
}

// The case name becomes the test name. Active and reloading units are stopped, and inactive,
// failed and starting ones get no StopUnit. The two authorization errors map to Denied, and other
// StopUnit errors map to Failed.
INSTANTIATE_TEST_SUITE_P(
    Units, StopServiceCases,
    testing::Values(
        StopCase{"RunningStopsAfterPolls", {}, ServiceStopResult::Stopped, true},
        StopCase{"ReloadingCountsAsRunning", {.state = "reloading"}, ServiceStopResult::Stopped,
                 true},
        StopCase{"NotLoaded", {.loaded = false}, ServiceStopResult::NoSuchService, false},
        StopCase{"Inactive", {.state = "inactive"}, ServiceStopResult::NotRunning, false},
        StopCase{"FailedEarlier", {.state = "failed"}, ServiceStopResult::NotRunning, false},
        // Windows stops only SERVICE_RUNNING, never a pending service.
        StopCase{"Starting", {.state = "activating"}, ServiceStopResult::NotRunning, false},
        StopCase{"AccessDenied",
                 {.stopError = "org.freedesktop.DBus.Error.AccessDenied"},
                 ServiceStopResult::Denied, true},
        StopCase{"PolkitWouldAsk",
                 {.stopError = "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"},
                 ServiceStopResult::Denied, true},
        StopCase{"StopRefused",
                 {.stopError = "org.freedesktop.systemd1.UnitMasked"},
                 ServiceStopResult::Failed, true}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(ServiceControlTest, PollsUntilTheUnitIsInactive) {
  FakeSystemd systemd(bus_.address(), {.readsWhileStopping = 3});
  ASSERT_TRUE(systemd.Start());
  // With readsWhileStopping 3, reads 0 to 2 after the stop are "deactivating" and read 3 is
  // "inactive".
  EXPECT_EQ(StopService(kService, 10000), ServiceStopResult::Stopped);
  // One read before the stop, three "deactivating", one "inactive".
  EXPECT_EQ(systemd.stateReads(), 5);
}

TEST_F(ServiceControlTest, AUnitThatNeverStopsEndsWithinTheLimit) {
  FakeSystemd systemd(bus_.address(), {.readsWhileStopping = -1});
  ASSERT_TRUE(systemd.Start());
  long long elapsedMs = 0;
  // The state never turns inactive. The stop ends near the 1000 ms limit, and more than three
  // reads show that polling went on.
  EXPECT_EQ(TimedStop(1000, elapsedMs), ServiceStopResult::TimedOut);
  EXPECT_GE(elapsedMs, 900);
  EXPECT_LT(elapsedMs, 1500);
  EXPECT_GT(systemd.stateReads(), 3);
}

TEST_F(ServiceControlTest, AManagerThatNeverAnswersEndsWithinTheLimit) {
  FakeSystemd systemd(bus_.address(), {.answersCalls = false});
  ASSERT_TRUE(systemd.Start());
  long long elapsedMs = 0;
  // Even GetUnit is never answered; that still ends as TimedOut within about the limit.
  EXPECT_EQ(TimedStop(800, elapsedMs), ServiceStopResult::TimedOut);
  EXPECT_LT(elapsedMs, 1300);
}

TEST_F(ServiceControlTest, NoServiceManagerOnTheBus) {
  long long elapsedMs = 0;
  // The bus runs but no one owns the systemd name, so the stop fails quickly as Unavailable.
  EXPECT_EQ(TimedStop(10000, elapsedMs), ServiceStopResult::Unavailable);
  EXPECT_LT(elapsedMs, 2000);
}

TEST(ServiceControlWithoutBus, NoBusReturnsAtOnce) {
  // No bus can be reached at this address, so the connection fails at once.
  const test::ScopedEnv noBus("DBUS_SYSTEM_BUS_ADDRESS", test::MissingBusAddress());
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(StopService(kService, 10000), ServiceStopResult::Unavailable);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(ServiceControlWithoutBus, ABusThatNeverAnswersEndsWithinTheLimit) {
  // The socket accepts a connection but never speaks, so connecting hangs until the 700 ms limit
  // and then gives Unavailable.
  const test::SilentSocket silent;
  ASSERT_FALSE(silent.address().empty());
  const test::ScopedEnv hungBus("DBUS_SYSTEM_BUS_ADDRESS", silent.address());
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(StopService(kService, 700), ServiceStopResult::Unavailable);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1200));
}

}  // namespace
