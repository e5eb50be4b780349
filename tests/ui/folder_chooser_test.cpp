// The folder chooser: GTK's own dialog on a private Xvfb, answered from its
// nested loop as a user would answer it; and what it does without one.
#include "ui/folder_chooser.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "fixtures/pump_until.h"
#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "fixtures/xvfb_server.h"
#include "tests/ui/test_support.h"
#include "ui/gtk/gtk_window_host.h"
#include "ui/message_loop.h"
#include "ui/resources.h"
#include "ui/window_base.h"

namespace {

// Without a display there is no one to ask: nothing is chosen. A chooser
// the tests set answers instead; cleared, the real one is back.
TEST(FolderChooserWithoutDisplay, NothingIsChosenAndATestChooserAnswersUntilCleared) {
  if (ui::HasDisplay()) GTEST_SKIP() << "a display is open in this process";
  EXPECT_EQ(ui::ChooseFolder(nullptr, L"Folder", L"/tmp"), std::nullopt);

  std::wstring seenTitle;
  std::wstring seenFolder;
  ui::SetFolderChooserForTesting(
      [&](ui::WindowBase*, const std::wstring& title, const std::wstring& initialFolder) {
        seenTitle = title;
        seenFolder = initialFolder;
        return std::optional<std::wstring>(L"/opt/Ärger Apps");
      });
  EXPECT_EQ(ui::ChooseFolder(nullptr, L"Installationsordner", L"/opt/Brisko"), L"/opt/Ärger Apps");
  EXPECT_EQ(seenTitle, L"Installationsordner");
  EXPECT_EQ(seenFolder, L"/opt/Brisko");
  ui::SetFolderChooserForTesting({});
  EXPECT_EQ(ui::ChooseFolder(nullptr, L"Installationsordner", L"/opt/Brisko"), std::nullopt);
}

class SkinWindow : public ui::WindowBase {
 protected:
  std::wstring GetWindowClassName() const override { return L"SkinWindow"; }
  std::wstring GetSkinFolder() const override { return L"skin"; }
  std::wstring GetSkinFile() const override { return L"main.xml"; }
};

// Answers the folder chooser's dialog from the nested loop once it is
// mapped and has entered its folder (GTK enters it asynchronously), noting
// how it was shown. After two seconds it answers anyway; a dialog that has
// not gone five seconds after the answer is closed, so that the test fails
// instead of hanging.
struct ChooserAnswer {
  explicit ChooserAnswer(GtkResponseType r) : response(r) {}

  static GtkWidget* MappedDialog() {
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item && !found; item = item->next) {
      GtkWidget* widget = GTK_WIDGET(item->data);
      if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_mapped(widget)) found = widget;
    }
    g_list_free(toplevels);
    return found;
  }

  static gboolean Poll(gpointer data) {
    auto* self = static_cast<ChooserAnswer*>(data);
    GtkWidget* dialog = MappedDialog();
    if (self->answered) {
      if (dialog && ++self->pollsSinceAnswer == 250) {
        self->ignored = true;
        gtk_window_close(GTK_WINDOW(dialog));
      }
      self->polling = dialog && !self->ignored;
      return self->polling ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
    if (!dialog) return G_SOURCE_CONTINUE;
    self->parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    self->modal = gtk_window_get_modal(GTK_WINDOW(dialog));
    self->title = gtk_window_get_title(GTK_WINDOW(dialog));
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    self->folder = folder ? folder : "";
    g_free(folder);
    if (self->folder.empty() && ++self->polls < 100) return G_SOURCE_CONTINUE;
    gtk_dialog_response(GTK_DIALOG(dialog), self->response);
    self->answered = true;
    return G_SOURCE_CONTINUE;
  }

  const GtkResponseType response;
  int polls = 0;
  int pollsSinceAnswer = 0;
  bool polling = true;
  bool answered = false;
  bool ignored = false;  // the dialog stayed after the answer
  GtkWindow* parent = nullptr;
  bool modal = false;
  std::string title;
  std::string folder;
};

// GTK's own dialog, not the desktop portal's, which a test session lacks.
class FolderChooserDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::XvfbServer::UseForGtk()) return;
    // The dialog keeps its settings: not in the user's dconf.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    ASSERT_TRUE(ui::InitializeUi(nullptr, nullptr));
    ui::SetResourcePackage(ui_test::TestSkin());
    running_ = true;
  }
  static void TearDownTestSuite() { ui::SetResourcePackage(nullptr); }

  void SetUp() override { REQUIRE_TEST_DISPLAY(running_); }

  static GtkWidget* WidgetOf(const ui::WindowBase& window) {
    auto* host = dynamic_cast<ui::GtkWindowHost*>(window.GetNativeWindow());
    return host ? host->GetWidget() : nullptr;
  }

  // Runs the chooser with `answer` polling for its dialog.
  static std::optional<std::wstring> Choose(ChooserAnswer& answer, ui::WindowBase* owner,
                                            const std::wstring& title, const std::wstring& folder) {
    const guint poll = g_timeout_add(20, ChooserAnswer::Poll, &answer);
    const std::optional<std::wstring> chosen = ui::ChooseFolder(owner, title, folder);
    if (answer.polling) g_source_remove(poll);
    EXPECT_FALSE(answer.ignored) << "the dialog did not take the answer";
    return chosen;
  }

  const test::ScopedEnv noPortal_{"GTK_USE_PORTAL", std::nullopt};
  const test::TempDir dir_;
  static bool running_;
};

bool FolderChooserDialog::running_ = false;

TEST_F(FolderChooserDialog, IsModalForItsOwnerStartsInTheNearestFolderAndCancels) {
  SkinWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, L"Installer", 0, 0, 0, 0));
  owner.ShowWindow();
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(WidgetOf(owner)); }));

  ChooserAnswer answer(GTK_RESPONSE_CANCEL);
  // A folder yet to be created: the dialog starts in its nearest parent.
  const std::optional<std::wstring> chosen =
      Choose(answer, &owner, L"Zielordner wählen", dir_.WFile("not yet/Brisko"));
  ASSERT_TRUE(answer.answered);
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_EQ(answer.parent, GTK_WINDOW(WidgetOf(owner)));
  EXPECT_TRUE(answer.modal);
  EXPECT_EQ(answer.title, "Zielordner wählen");
  EXPECT_EQ(answer.folder, dir_.str());
  owner.Close();
  ui::PumpPendingMessages();
}

TEST_F(FolderChooserDialog, ReturnsTheAcceptedFolder) {
  dir_.Write("Programme Ü/keep", "");
  ChooserAnswer answer(GTK_RESPONSE_ACCEPT);
  const std::optional<std::wstring> chosen =
      Choose(answer, nullptr, L"Folder", dir_.WFile("Programme Ü"));
  ASSERT_TRUE(answer.answered);
  EXPECT_EQ(answer.parent, nullptr);
  EXPECT_EQ(answer.folder, dir_.File("Programme Ü"));
  EXPECT_EQ(chosen, dir_.WFile("Programme Ü"));
}

}  // namespace
