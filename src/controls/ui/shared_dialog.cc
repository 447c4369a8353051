/*
 * Builds a modal dialog's title, body and buttons and brings button presses, closing and hiding
 * together in onResponse, which answers at most once: open_ turns away whatever arrives after the
 * answer. Having answered, onResponse deletes the dialog from an idle callback, so a dialog must
 * be created with new and have no other owner. answerIfOpen answers false too, but neither hides
 * nor deletes.
 */
#include "controls/ui/shared_dialog.h"

#include <gtkmm.h>

#include "core/main_loop.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

// Positive, so it cannot equal one of GTK's own response ids, which are negative.
constexpr int kSecondaryResponse = 1;

}  // namespace

SharedDialog::SharedDialog(Gtk::Widget& context, const std::string& title,
                           const std::string& confirmLabel, bool destructive)
    : Gtk::Dialog(title, true) {
  get_style_context()->add_class("shared-dialog");
  if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) {
    set_transient_for(*window);
  }
  property_destroy_with_parent() = true;
  set_resizable(false);
  const auto texts = AppLocalizations::of(context);

  auto* area = get_content_area();
  area->set_spacing(12);
  area->set_border_width(20);
  auto* titleLabel = Gtk::manage(new Gtk::Label(title));
  titleLabel->get_style_context()->add_class("dialog-title");
  titleLabel->set_xalign(0);
  titleLabel->set_line_wrap(true);
  titleRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  titleRow_->pack_start(*titleLabel, Gtk::PACK_EXPAND_WIDGET);
  area->pack_start(*titleRow_, Gtk::PACK_SHRINK);
  body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  area->pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);

  cancel_ = add_button(texts.cancel(), Gtk::RESPONSE_CANCEL);
  cancel_->get_style_context()->add_class("flat");
  confirm_ = add_button(confirmLabel, Gtk::RESPONSE_ACCEPT);
  confirm_->get_style_context()->add_class(destructive ? "destructive-action" : "suggested-action");
  if (auto* actions = get_action_area()) {
    actions->set_border_width(12);
    actions->set_spacing(8);
  }
  signal_response().connect([this](int response) { runGuarded([&] { onResponse(response); }); });
  // Hidden without an answer (its parent window went away): a dismissal.
  signal_hide().connect([this] { runGuarded([&] { onResponse(Gtk::RESPONSE_NONE); }); });
}

SharedDialog::~SharedDialog() = default;

void SharedDialog::accept() { response(Gtk::RESPONSE_ACCEPT); }

void SharedDialog::dismiss() { response(Gtk::RESPONSE_CANCEL); }

void SharedDialog::setTitleIcon(Gtk::Widget& icon) {
  titleRow_->pack_start(icon, Gtk::PACK_SHRINK);
  titleRow_->reorder_child(icon, 0);
  icon.set_valign(Gtk::ALIGN_CENTER);
  icon.show_all();
}

Gtk::Button& SharedDialog::addSecondaryButton(const std::string& label) {
  auto* button = add_button(label, kSecondaryResponse);
  button->get_style_context()->add_class("flat");
  // Moved from the end to stand between cancel and confirm.
  if (auto* actions = get_action_area()) actions->reorder_child(*button, 1);
  return *button;
}

void SharedDialog::answerIfOpen() {
  if (!open_) return;
  open_ = false;
  answered(false);
}

void SharedDialog::onResponse(int response) {
  if (!open_) return;
  // A refused accept leaves the dialog open for another try.
  if (response == Gtk::RESPONSE_ACCEPT && !confirmAllowed()) return;
  // The secondary button counts as a dismissal here and can be refused; RESPONSE_NONE cannot, as
  // it reports a dialog already hidden.
  if (response != Gtk::RESPONSE_ACCEPT && response != Gtk::RESPONSE_NONE && !dismissAllowed()) {
    return;
  }
  // Cleared before hide(), whose signal calls onResponse again with RESPONSE_NONE; that nested
  // call must return without a second answer.
  open_ = false;
  // Set before answered(), which gets false for the secondary button just as for cancel.
  secondaryChosen_ = response == kSecondaryResponse;
  hide();
  answered(response == Gtk::RESPONSE_ACCEPT);
  // Deleted from the main loop, outside the signal that runs now.
  Glib::signal_idle().connect_once([this] { delete this; });
}

}  // namespace tandrel
