/*
 * Shows a modal error dialog that manages its own life: the caller is not blocked, and the
 * response handler hides the dialog, schedules its deletion and then runs the callback.
 */
#include "app/ui/startup_failure_dialog.h"

#include <gtkmm/messagedialog.h>

#include "core/main_loop.h"
#include "l10n/current_texts.h"

namespace tandrel {

void showStartupFailureDialog(GtkWindow* parent, const std::string& message,
                              const std::optional<std::filesystem::path>& logsDir,
                              std::function<void()> closed) {
  // The first false turns markup off, so a message containing & or < appears as written.
  auto* dialog =
      new Gtk::MessageDialog(message, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_CLOSE, true);
  dialog->set_title("Quorvel");
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(dialog->gobj()), parent);
  if (logsDir) {
    dialog->set_secondary_text(currentTexts().logFolder() + ": " + logsDir->string());
  }
  dialog->signal_response().connect([dialog, closed = std::move(closed)](int) {
    dialog->hide();
    // Deleted from the main loop, not inside its own signal.
    postToMain([dialog] { delete dialog; });
    if (closed) closed();
  });
  dialog->show();
}

}  // namespace tandrel
