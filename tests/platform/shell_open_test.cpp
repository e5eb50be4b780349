/*
 * Tests ShowItemInFolder and OpenWithDefaultHandler. ShowItemInFolder first asks the FileManager1
 * service on the session bus to show the item's file URI. When there is no manager, no bus, an
 * error, or no answer, it opens the containing folder through the default handler instead. The
 * fixture runs a private bus for each test, records the default handler's calls through
 * SetDefaultHandlerForTesting, and creates a file whose path has blanks and non-ASCII letters.
 * FakeFileManager answers ShowItems as its FileManagerAnswer says.
 */
#include "platform/shell_open.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures/bus_peer.h"
#include "fixtures/private_bus.h"
#include "fixtures/scoped_current_directory.h"
#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "platform/utf8.h"

namespace {

using platform::OpenWithDefaultHandler;
using platform::ShowItemInFolder;
using Clock = std::chrono::steady_clock;

// The one method of FileManager1 that ShowItemInFolder calls.
constexpr char kFileManagerXml[] = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// Shows replies with no value, Fails replies with a D-Bus error, and Never keeps the call
// unanswered.
enum class FileManagerAnswer { Shows, Fails, Never };

// The file manager's D-Bus face, recording what it is asked to show.
class FakeFileManager {
 public:
  FakeFileManager(const std::string& address, FileManagerAnswer answer)
      : peer_(address), answer_(answer) {}
  ~FakeFileManager() {
    for (GDBusMethodInvocation* invocation : unanswered_) g_object_unref(invocation);
  }

  bool Start() {
    return peer_.Export("/org/freedesktop/FileManager1", kFileManagerXml,
                        [this](const std::string&, GVariant* parameters,
                               GDBusMethodInvocation* invocation) {
                          OnShowItems(parameters, invocation);
                        }) &&
           peer_.OwnName("org.freedesktop.FileManager1");
  }

  // One line per call: the URIs, then the startup id in brackets.
  std::vector<std::string> calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void OnShowItems(GVariant* parameters, GDBusMethodInvocation* invocation) {
    const std::lock_guard lock(mutex_);
    GVariantIter* uris = nullptr;
    const gchar* startupId = nullptr;
    // "(as&s)" gives an iterator that must be freed, and a startup id borrowed from the variant.
    g_variant_get(parameters, "(as&s)", &uris, &startupId);
    std::string call;
    const gchar* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) call += std::string(uri) + " ";
    g_variant_iter_free(uris);
    calls_.push_back(call + "[" + startupId + "]");
    switch (answer_) {
      case FileManagerAnswer::Shows:
        g_dbus_method_invocation_return_value(invocation, nullptr);
        break;
      case FileManagerAnswer::Fails:
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.Failed", "cannot show that");
        break;
      case FileManagerAnswer::Never:
        // The extra reference keeps the call alive and unanswered until the destructor.
        unanswered_.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
        break;
    }
  }

  test::BusPeer peer_;
  const FileManagerAnswer answer_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<GDBusMethodInvocation*> unanswered_;
};

// Every test runs on a bus of its own, with the default handler replaced
// by a recorder.
class ShellOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start";
    // The recorder returns launchSucceeds_, so a test can make opening fail. It appends under
    // mutex_, the same lock launched() takes.
    platform::SetDefaultHandlerForTesting([this](const std::wstring& uri) {
      const std::lock_guard lock(mutex_);
      launched_.push_back(platform::ToUtf8(uri));
      return launchSucceeds_;
    });
    dir_.Write("Mein Ördner/ä b.txt", "package");
  }
  // The handler captures this fixture, so it is cleared before the fixture is destroyed.
  void TearDown() override { platform::SetDefaultHandlerForTesting({}); }

  std::vector<std::string> launched() const {
    const std::lock_guard lock(mutex_);
    return launched_;
  }

  // The item and its folder, with blanks and non-ASCII letters on the way.
  std::wstring ItemPath() const { return dir_.WFile("Mein Ördner/ä b.txt"); }
  // The blank becomes %20 and each non-ASCII letter becomes its UTF-8 bytes in percent form.
  std::string FolderUri() const { return "file://" + dir_.str() + "/Mein%20%C3%96rdner"; }
  std::string ItemUri() const { return FolderUri() + "/%C3%A4%20b.txt"; }

  // bus_ comes before sessionBus_, so the address exists when the variable is set.
  test::PrivateBus bus_;
  test::ScopedEnv sessionBus_{"DBUS_SESSION_BUS_ADDRESS", bus_.address()};
  test::TempDir dir_;
  mutable std::mutex mutex_;
  std::vector<std::string> launched_;
  bool launchSucceeds_ = true;
};

TEST_F(ShellOpenTest, TheFileManagerShowsTheItemWithEscapedUri) {
  FakeFileManager fileManager(bus_.address(), FileManagerAnswer::Shows);
  ASSERT_TRUE(fileManager.Start());
  EXPECT_TRUE(ShowItemInFolder(ItemPath()));
  // Exactly one call with an empty startup id, and no fallback launch.
  EXPECT_EQ(fileManager.calls(), std::vector<std::string>{ItemUri() + " []"});
  EXPECT_TRUE(launched().empty());
}

TEST_F(ShellOpenTest, ARelativePathIsShownFromTheWorkingDirectory) {
  FakeFileManager fileManager(bus_.address(), FileManagerAnswer::Shows);
  ASSERT_TRUE(fileManager.Start());
  // The relative path with ".." resolves from the working directory to the same absolute URI.
  const test::ScopedCurrentDirectory inDir(dir_.path());
  EXPECT_TRUE(ShowItemInFolder(L"./Mein Ördner/../Mein Ördner/ä b.txt"));
  EXPECT_EQ(fileManager.calls(), std::vector<std::string>{ItemUri() + " []"});
}

TEST_F(ShellOpenTest, WithoutAFileManagerTheFolderIsOpened) {
  // No one owns the FileManager1 name, so the fallback to the folder is quick.
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(ShowItemInFolder(ItemPath()));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(launched(), std::vector<std::string>{FolderUri()});
}

TEST_F(ShellOpenTest, AFailingFileManagerGivesWayToTheFolder) {
  FakeFileManager fileManager(bus_.address(), FileManagerAnswer::Fails);
  ASSERT_TRUE(fileManager.Start());
  EXPECT_TRUE(ShowItemInFolder(ItemPath()));
  // The failing manager is asked once and not retried.
  EXPECT_EQ(fileManager.calls().size(), 1u);
  EXPECT_EQ(launched(), std::vector<std::string>{FolderUri()});
}

TEST_F(ShellOpenTest, ASilentFileManagerIsGivenUpOnWithinSeconds) {
  FakeFileManager fileManager(bus_.address(), FileManagerAnswer::Never);
  ASSERT_TRUE(fileManager.Start());
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(ShowItemInFolder(ItemPath()));
  // The unanswered call is given up on within 4 s.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(launched(), std::vector<std::string>{FolderUri()});
}

TEST_F(ShellOpenTest, WithoutSessionBusTheFolderIsOpened) {
  const test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", test::MissingBusAddress());
  EXPECT_TRUE(ShowItemInFolder(ItemPath()));
  EXPECT_EQ(launched(), std::vector<std::string>{FolderUri()});
}

TEST_F(ShellOpenTest, AFolderThatCannotBeOpenedIsReported) {
  // When the folder cannot be opened, ShowItemInFolder returns false after a single attempt.
  launchSucceeds_ = false;
  EXPECT_FALSE(ShowItemInFolder(ItemPath()));
  EXPECT_EQ(launched().size(), 1u);
}

TEST_F(ShellOpenTest, TargetsReachTheHandlerAsUris) {
  const test::ScopedCurrentDirectory inDir(dir_.path());
  const struct {
    std::wstring target;
    std::string uri;
  } cases[] = {
      {L"https://example.com/pkg/setup.exe?rnclid=7&package=a_7.exe",
       "https://example.com/pkg/setup.exe?rnclid=7&package=a_7.exe"},
      {L"mailto:support@example.com", "mailto:support@example.com"},
      {ItemPath(), ItemUri()},
      {L"Mein Ördner", FolderUri()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.target));
    launched_.clear();
    EXPECT_TRUE(OpenWithDefaultHandler(c.target));
    EXPECT_EQ(launched(), std::vector<std::string>{c.uri});
  }
}

TEST_F(ShellOpenTest, NothingToOpenStartsNothing) {
  // Empty input returns false and launches nothing.
  EXPECT_FALSE(OpenWithDefaultHandler(L""));
  EXPECT_FALSE(ShowItemInFolder(L""));
  EXPECT_TRUE(launched().empty());
}

TEST(ShellOpenDesktop, ASchemeWithoutHandlerFails) {
  // No fixture here, so the real default handler runs; a made-up scheme has no handler, and
  // opening it fails.
  EXPECT_FALSE(OpenWithDefaultHandler(L"x-stub-test-no-handler:nothing"));
}

}  // namespace
