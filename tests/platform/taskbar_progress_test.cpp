/*
 * Tests TaskbarProgress against a private D-Bus session bus. LauncherEntryListener subscribes to
 * LauncherEntry "Update" signals as a dock would, decodes each one into its object path, app URI
 * and printed properties, and lets a test wait for a given number of them. The fixture starts the
 * bus and points DBUS_SESSION_BUS_ADDRESS at it before the test builds its TaskbarProgress. A
 * separate test points that variable at an absent bus and at a silent socket, and requires every
 * call to finish within a second.
 */
#include "platform/taskbar_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures/bus_peer.h"
#include "fixtures/private_bus.h"
#include "fixtures/scoped_env.h"
#include "fixtures/silent_socket.h"

namespace {

using platform::TaskbarProgress;
using platform::TaskbarProgressState;
using Clock = std::chrono::steady_clock;
// Property name -> value as GVariant prints it.
using Properties = std::map<std::string, std::string>;

// One decoded signal. `properties` holds only the keys that the signal carried.
struct Update {
  std::string objectPath;
  std::string appUri;
  Properties properties;
};

// A dock's ear: every LauncherEntry "Update" on the bus.
class LauncherEntryListener {
 public:
  explicit LauncherEntryListener(const std::string& address) : peer_(address) {}

  // Returns whether the subscription succeeded. Record fills updates_ under mutex_, and WaitFor
  // reads it under the same mutex.
  bool Start() {
    return peer_.Subscribe("com.canonical.Unity.LauncherEntry", "Update",
                           [this](const std::string& path, GVariant* parameters) {
                             Record(path, parameters);
                           });
  }

  // The updates received, once there are `count` of them or after 5 s.
  std::vector<Update> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups. On timeout, the updates received so far are
    // returned anyway, so callers must check the size themselves.
    arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return updates_.size() >= count; });
    return updates_;
  }

 private:
  void Record(const std::string& path, GVariant* parameters) {
    Update update{path, {}, {}};
    const gchar* appUri = nullptr;
    GVariantIter* iter = nullptr;
    // "&s" borrows the app URI from `parameters` without copying it, so it is copied into the
    // Update at once. The iterator is owned by this code and freed after the loop.
    g_variant_get(parameters, "(&sa{sv})", &appUri, &iter);
    update.appUri = appUri;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // Each value is a new reference and is unreferenced after printing; each key is borrowed.
    // Printing without type annotations gives "0.25" for a double and "true" for a boolean, the
    // forms used in the expected maps.
    while (g_variant_iter_next(iter, "{&sv}", &key, &value)) {
      gchar* printed = g_variant_print(value, FALSE);
      update.properties[key] = printed;
      g_free(printed);
      g_variant_unref(value);
    }
    g_variant_iter_free(iter);
    // Decoding happens outside the lock; only the append and the wakeup need it.
    const std::lock_guard lock(mutex_);
    updates_.push_back(update);
    arrived_.notify_all();
  }

  test::BusPeer peer_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Update> updates_;
};

class TaskbarProgressTest : public testing::Test {
 protected:
  // An empty address means the bus daemon failed, and every later expectation would be
  // meaningless.
  void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start"; }

  test::PrivateBus bus_;
  // Declared after bus_, so bus_ is already constructed when its address is read here.
  test::ScopedEnv sessionBus_{"DBUS_SESSION_BUS_ADDRESS", bus_.address()};
};

TEST_F(TaskbarProgressTest, EachCallSendsOneUpdateForTheDesktopFile) {
  LauncherEntryListener dock(bus_.address());
  ASSERT_TRUE(dock.Start());
  TaskbarProgress taskbar(L"installer-stub.desktop");

  // Each step makes one call and gives the complete property set expected in the update it sends.
  // A value update carries progress and visibility, for example 25 of 100 gives 0.25 and 1 of 2
  // gives 0.5. A state update also carries "urgent". NoProgress drops "progress". 150 of 100 is
  // clamped to 1.0, and a total of 0 gives 0.0.
  const struct {
    const char* step;
    std::function<void()> call;
    Properties expected;
  } steps[] = {
      {"first value shows the bar",
       [&] { taskbar.SetProgressValue(25, 100); },
       {{"progress", "0.25"}, {"progress-visible", "true"}}},
      {"normal", [&] { taskbar.SetProgressState(TaskbarProgressState::Normal); },
       {{"progress", "0.25"}, {"progress-visible", "true"}, {"urgent", "false"}}},
      {"error keeps the bar and asks for attention",
       [&] { taskbar.SetProgressState(TaskbarProgressState::Error); },
       {{"progress", "0.25"}, {"progress-visible", "true"}, {"urgent", "true"}}},
      {"a value in the error state leaves it urgent",
       [&] { taskbar.SetProgressValue(1, 2); },
       {{"progress", "0.5"}, {"progress-visible", "true"}}},
      {"normal again clears the error",
       [&] { taskbar.SetProgressState(TaskbarProgressState::Normal); },
       {{"progress", "0.5"}, {"progress-visible", "true"}, {"urgent", "false"}}},
      {"no progress hides everything",
       [&] { taskbar.SetProgressState(TaskbarProgressState::NoProgress); },
       {{"progress-visible", "false"}, {"urgent", "false"}}},
      {"more than all is all", [&] { taskbar.SetProgressValue(150, 100); },
       {{"progress", "1.0"}, {"progress-visible", "true"}}},
      {"of nothing is none", [&] { taskbar.SetProgressValue(5, 0); },
       {{"progress", "0.0"}, {"progress-visible", "true"}}},
  };
  // Counts the updates expected so far. Waiting for ++sent and then asserting the exact size
  // catches both a call that sends nothing and a call that sends two updates.
  std::size_t sent = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.call();
    const std::vector<Update> updates = dock.WaitFor(++sent);
    ASSERT_EQ(updates.size(), sent);
    const Update& update = updates.back();
    EXPECT_EQ(update.appUri, "application://installer-stub.desktop");
    EXPECT_EQ(update.properties, s.expected);
    const std::string prefix = "/com/canonical/unity/launcherentry/";
    ASSERT_TRUE(update.objectPath.starts_with(prefix)) << update.objectPath;
    // After the fixed prefix, the object path may contain only digits.
    EXPECT_EQ(update.objectPath.find_first_not_of("0123456789", prefix.size()), std::string::npos)
        << update.objectPath;
    // Every update shares the first one's path, so one TaskbarProgress keeps a single object path.
    EXPECT_EQ(update.objectPath, updates.front().objectPath);
  }
}

TEST(TaskbarProgressWithoutBus, EveryCallDoesNothingAndNeverBlocks) {
  const test::SilentSocket silent;
  ASSERT_FALSE(silent.address().empty());
  // Two bus addresses are tried: one where no bus exists, and one served by a SilentSocket.
  // Construction and all three calls together must take under a second.
  for (const std::string& address : {test::MissingBusAddress(), silent.address()}) {
    SCOPED_TRACE(address);
    const test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", address);
    const Clock::time_point start = Clock::now();
    TaskbarProgress taskbar(L"installer-stub.desktop");
    taskbar.SetProgressValue(1, 2);
    taskbar.SetProgressState(TaskbarProgressState::Error);
    taskbar.SetProgressState(TaskbarProgressState::NoProgress);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  }
}

}  // namespace
