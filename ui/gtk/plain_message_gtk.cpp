/*
 * Shows an error box with a single OK button and runs it modally, or prints the text to stderr
 * when there is no display. ClosePlainMessage ends whichever box is running at the time.
 */
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/utf8.h"
#include "ui/message_loop.h"
#include "ui/plain_message.h"

namespace ui {
namespace {

GtkDialog* shown = nullptr;  // the box ShowPlainMessage runs, UI thread only

}  // namespace

void ShowPlainMessage(const std::wstring& title, const std::wstring& text) {
  const std::string message = platform::ToUtf8(text);
  if (!HasDisplay()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), platform::ToUtf8(title).c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // Saving the outer box lets a box shown while another runs put it back afterwards, so closing
  // reaches the innermost one.
  GtkDialog* const outer = shown;
  shown = GTK_DIALOG(dialog);
  gtk_dialog_run(shown);
  shown = outer;
  gtk_widget_destroy(dialog);
}

void ClosePlainMessage() {
  // The response ends gtk_dialog_run, after which ShowPlainMessage destroys the dialog.
  if (shown) gtk_dialog_response(shown, GTK_RESPONSE_CLOSE);
}

}  // namespace ui
