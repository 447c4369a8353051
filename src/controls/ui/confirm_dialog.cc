/*
 * Adds a wrapped message to the shared dialog and passes the user's answer to a callback as true
 * or false.
 */
#include "controls/ui/confirm_dialog.h"

#include <gtkmm.h>

namespace tandrel {

ConfirmDialog::ConfirmDialog(Gtk::Widget& context, const std::string& title,
                             const std::string& message, const std::string& confirmLabel,
                             bool destructive, std::function<void(bool)> onResult)
    : SharedDialog(context, title, confirmLabel, destructive), onResult_(std::move(onResult)) {
  auto* text = Gtk::manage(new Gtk::Label(message));
  text->get_style_context()->add_class("dialog-body");
  text->set_xalign(0);
  text->set_line_wrap(true);
  text->set_max_width_chars(56);
  body().pack_start(*text, Gtk::PACK_SHRINK);
  // Enter gives the accepting answer, whatever destructive says.
  set_default_response(Gtk::RESPONSE_ACCEPT);
}

// A pending answer is settled here because onResult_ is gone, and virtual calls no longer reach
// this class, once the base destructor runs.
ConfirmDialog::~ConfirmDialog() { answerIfOpen(); }

void ConfirmDialog::answered(bool confirmed) {
  // An empty callback is allowed and simply drops the answer.
  if (onResult_) onResult_(confirmed);
}

ConfirmDialog* showConfirmDialog(Gtk::Widget& context, const std::string& title,
                                 const std::string& message, const std::string& confirmLabel,
                                 std::function<void(bool)> onResult, bool destructive) {
  auto* dialog =
      new ConfirmDialog(context, title, message, confirmLabel, destructive, std::move(onResult));
  // Shows the message label and the other children before the window is presented.
  dialog->show_all();
  dialog->present();
  return dialog;
}

}  // namespace tandrel
