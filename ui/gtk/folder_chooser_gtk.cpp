#include "ui/folder_chooser.h"

#include <gtk/gtk.h>

#include "platform/utf8.h"
#include "ui/gtk/gtk_window_host.h"
#include "ui/message_loop.h"
#include "ui/window_base.h"

namespace ui {
namespace {

FolderChooser& TestChooser() {
  static FolderChooser chooser;
  return chooser;
}

GtkWindow* ParentOf(WindowBase* owner) {
  auto* host = owner ? dynamic_cast<GtkWindowHost*>(owner->GetNativeWindow()) : nullptr;
  return host ? GTK_WINDOW(host->GetWidget()) : nullptr;
}

// GTK shows an error box for a folder that is not there, and the default
// path names a folder the installation is yet to create.
std::string NearestExistingFolder(const std::string& path) {
  std::string folder = path;
  while (g_path_is_absolute(folder.c_str()) && !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
    gchar* parent = g_path_get_dirname(folder.c_str());
    const bool atRoot = folder == parent;
    folder = parent;
    g_free(parent);
    if (atRoot) return {};
  }
  return g_path_is_absolute(folder.c_str()) ? folder : std::string();
}

}  // namespace

std::optional<std::wstring> ChooseFolder(WindowBase* owner, const std::wstring& title,
                                         const std::wstring& initialFolder) {
  if (TestChooser()) return TestChooser()(owner, title, initialFolder);
  if (!HasDisplay()) return std::nullopt;

  // GTK's own translations of the button labels.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      platform::ToUtf8(title).c_str(), ParentOf(owner), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
      g_dgettext("gtk30", "_Select"), g_dgettext("gtk30", "_Cancel"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  const std::string start = NearestExistingFolder(platform::ToUtf8(initialFolder));
  if (!start.empty()) gtk_file_chooser_set_current_folder(chooser, start.c_str());

  std::optional<std::wstring> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // Null for a place that is not a local file, which the shell's picker
    // would not return either.
    if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
      chosen = platform::FromUtf8(path);
      g_free(path);
    }
  }
  g_object_unref(dialog);
  return chosen;
}

void SetFolderChooserForTesting(FolderChooser chooser) { TestChooser() = std::move(chooser); }

}  // namespace ui
