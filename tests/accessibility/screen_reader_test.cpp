// The real stub read as a screen reader reads it: its windows' accessible
// objects over AT-SPI, asked from this process while the stub runs under
// Xvfb on a private accessibility bus.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include "accessibility/a11y_session.h"
#include "atspi_reader.h"
#include "fixtures/wait_until.h"
#include "fixtures/xvfb_server.h"
#include "startup/stub_sandbox.h"

namespace {

using namespace std::chrono_literals;
using atspi_reader::Accessible;
namespace reader = atspi_reader;

constexpr auto kShowLimit = 30s;  // a loaded machine starts the stub slowly
constexpr auto kPace = 50ms;

// The first object that `find` gives within the limit; nullptr after it.
Accessible Await(const std::function<Accessible()>& find) {
  Accessible found;
  test::WaitUntil([&] { return (found = find()) != nullptr; }, kShowLimit, kPace);
  return found;
}

// A top-level window of the application in that role, by name unless
// empty, once it is on the screen.
Accessible AwaitWindow(AtspiRole role, const std::string& name = {}) {
  return Await([&]() -> Accessible {
    for (Accessible& window : reader::Windows()) {
      if (reader::RoleOf(window.get()) == role &&
          (name.empty() || reader::NameOf(window.get()) == name) &&
          reader::HasState(window.get(), ATSPI_STATE_SHOWING)) {
        return std::move(window);
      }
    }
    return nullptr;
  });
}

class ScreenReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (test::XvfbServer::Display().empty()) return;
    session_ = std::make_unique<test::A11ySession>(test::XvfbServer::Display());
    if (session_->busAddress().empty()) return;
    // This process reads the bus directly; only the stub goes through the
    // session bus, as programs on a desktop do.
    setenv("AT_SPI_BUS_ADDRESS", session_->busAddress().c_str(), 1);
    connected_ = reader::Connect();
  }

  static void TearDownTestSuite() {
    if (connected_) atspi_exit();
    connected_ = false;
    session_.reset();
  }

  void SetUp() override {
    REQUIRE_TEST_DISPLAY(!test::XvfbServer::Display().empty());
    ASSERT_TRUE(connected_) << "the accessibility services did not start\n"
                            << (session_ ? session_->logs() : "");
    const std::string id = std::to_string(60000 + getpid() % 10000);
    stub_ = sandbox_.Start(sandbox_.MakeStub(sandbox_.CopySkin("skin", id), "stub"), {},
                           session_->environment());
    frame_ = AwaitWindow(ATSPI_ROLE_FRAME, "Brisko Setup");
    ASSERT_TRUE(frame_) << "the main window never showed on the accessibility bus";
  }

  void TearDown() override {
    frame_.reset();
    if (!stub_) return;
    stub_->Signal(SIGTERM);
    EXPECT_EQ(stub_->WaitForExit(test::kShutdownLimit), 0);
  }

  // A control of the main window, once it shows.
  Accessible AwaitControl(AtspiRole role, const std::string& name = {}) {
    return Await([&] { return reader::Find(frame_.get(), role, name); });
  }

  std::string Tree() const { return reader::Dump(frame_.get()); }

  static std::unique_ptr<test::A11ySession> session_;
  static bool connected_;
  test::StubSandbox sandbox_;
  std::unique_ptr<test::ChildProcess> stub_;
  Accessible frame_;
};

std::unique_ptr<test::A11ySession> ScreenReader::session_;
bool ScreenReader::connected_ = false;

// The collapsed window: every control a user sees, in reading order, named
// by its visible text (markup stripped), its tool tip, or the sentence
// beside it; the settings pane joins the tree when it opens.
TEST_F(ScreenReader, MainWindowReadsLikeItLooks) {
  const Accessible panel = reader::Find(frame_.get(), ATSPI_ROLE_PANEL);
  ASSERT_TRUE(panel) << Tree();
  struct Expected {
    AtspiRole role;
    const char* name;
  };
  const Expected expected[] = {
      {ATSPI_ROLE_PUSH_BUTTON, "Minimize"},
      {ATSPI_ROLE_PUSH_BUTTON, "Close"},
      {ATSPI_ROLE_LABEL, "Brisko"},
      {ATSPI_ROLE_PUSH_BUTTON, "Install"},
      {ATSPI_ROLE_CHECK_BOX, "I've read and agreed Brisko License Agreement"},
      {ATSPI_ROLE_LABEL, "I've read and agreed Brisko License Agreement"},
      {ATSPI_ROLE_PUSH_BUTTON, "Install Setting"},
  };
  const std::vector<Accessible> controls = reader::Children(panel.get());
  ASSERT_EQ(controls.size(), std::size(expected)) << Tree();
  for (size_t i = 0; i < controls.size(); ++i) {
    EXPECT_EQ(reader::RoleOf(controls[i].get()), expected[i].role) << i << "\n" << Tree();
    EXPECT_EQ(reader::NameOf(controls[i].get()), expected[i].name) << i << "\n" << Tree();
    EXPECT_TRUE(reader::HasState(controls[i].get(), ATSPI_STATE_SHOWING)) << i;
  }
  EXPECT_TRUE(reader::HasState(controls[3].get(), ATSPI_STATE_ENABLED));
  EXPECT_TRUE(reader::HasState(controls[3].get(), ATSPI_STATE_FOCUSED)) << "Install takes the focus";
  // The shipped configuration leaves the licence unticked.
  EXPECT_FALSE(reader::HasState(controls[4].get(), ATSPI_STATE_CHECKED)) << Tree();
  EXPECT_TRUE(reader::Find(controls[5].get(), ATSPI_ROLE_LINK, "Brisko License Agreement"))
      << Tree();
  EXPECT_FALSE(reader::Find(frame_.get(), ATSPI_ROLE_COMBO_BOX)) << "a pane out of view\n"
                                                                 << Tree();

  ASSERT_TRUE(reader::DoAction(controls[6].get(), "click"));
  const Accessible combo = AwaitControl(ATSPI_ROLE_COMBO_BOX);
  ASSERT_TRUE(combo) << "the settings pane never opened\n" << Tree();
  EXPECT_EQ(reader::NameOf(combo.get()), "Select Language :") << "named by its caption";
  std::vector<std::string> items;
  std::vector<std::string> selected;  // the combo's value
  for (const Accessible& item : reader::Children(combo.get())) {
    EXPECT_EQ(reader::RoleOf(item.get()), ATSPI_ROLE_LIST_ITEM);
    items.push_back(reader::NameOf(item.get()));
    if (reader::HasState(item.get(), ATSPI_STATE_SELECTED)) selected.push_back(items.back());
  }
  EXPECT_EQ(selected, std::vector<std::string>{"English"});
  ASSERT_EQ(items.size(), 20u) << Tree();
  EXPECT_EQ(items[0], "English");
  EXPECT_EQ(items[2], "简体中文");
  EXPECT_EQ(items[8], "العربية");
  EXPECT_TRUE(reader::Find(frame_.get(), ATSPI_ROLE_LABEL, "Installation Path:")) << Tree();
  const Accessible path = reader::Find(frame_.get(), ATSPI_ROLE_ENTRY);
  ASSERT_TRUE(path) << Tree();
  EXPECT_EQ(reader::NameOf(path.get()), "Installation Path:") << "named by its caption";
  EXPECT_EQ(reader::TextOf(path.get()).rfind('/', 0), 0u) << "an absolute install path\n"
                                                          << Tree();
  EXPECT_TRUE(reader::HasState(path.get(), ATSPI_STATE_EDITABLE));
}

// Install with the licence unticked asks in a dialog, described by its
// message; agreeing through its button starts the install, whose progress
// page reads its bar's name and value and names the slide dots.
TEST_F(ScreenReader, LicenceQuestionIsADialogAndProgressFollows) {
  const Accessible install = AwaitControl(ATSPI_ROLE_PUSH_BUTTON, "Install");
  ASSERT_TRUE(install) << Tree();
  ASSERT_TRUE(reader::DoAction(install.get(), "click"));

  const Accessible dialog = AwaitWindow(ATSPI_ROLE_DIALOG);
  ASSERT_TRUE(dialog) << "no dialog after Install\n" << Tree();
  EXPECT_EQ(reader::NameOf(dialog.get()), "Brisko Setup") << "read out under its owner's name";
  EXPECT_EQ(reader::DescriptionOf(dialog.get()),
            "To protect your interests and rights, please read and agree to the license "
            "agreement")
      << reader::Dump(dialog.get());
  EXPECT_TRUE(reader::Find(dialog.get(), ATSPI_ROLE_PUSH_BUTTON, "Disagree"))
      << reader::Dump(dialog.get());
  const Accessible agree = reader::Find(dialog.get(), ATSPI_ROLE_PUSH_BUTTON, "Agree and Install");
  ASSERT_TRUE(agree) << reader::Dump(dialog.get());
  ASSERT_TRUE(reader::DoAction(agree.get(), "click"));

  const Accessible bar = AwaitControl(ATSPI_ROLE_PROGRESS_BAR);
  ASSERT_TRUE(bar) << "no progress page after agreeing\n" << Tree();
  EXPECT_EQ(reader::NameOf(bar.get()), "Installation progress");
  for (const char* dot : {"Slide 1 of 3", "Slide 2 of 3", "Slide 3 of 3"}) {
    EXPECT_TRUE(reader::Find(frame_.get(), ATSPI_ROLE_RADIO_BUTTON, dot)) << dot << "\n" << Tree();
  }
  const reader::Value value = reader::ValueOf(bar.get());
  EXPECT_EQ(value.min, 0);
  EXPECT_EQ(value.max, 100);
  EXPECT_GE(value.current, 0);
  EXPECT_LE(value.current, 100);
  EXPECT_NE(Tree().find("label \"Installing, please wait... "), std::string::npos) << Tree();
}

}  // namespace
