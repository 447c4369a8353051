/*
 * Adds a single text entry to the shared dialog frame and turns its yes or no into an optional
 * string. Enter and the confirm button both end in answered(), which reads the entry at that
 * moment and passes the result to the callback.
 */
#include "controls/ui/text_input_dialog.h"

#include <gtkmm.h>

#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"

namespace tandrel {

TextInputDialog::TextInputDialog(Gtk::Widget& context, const std::string& title,
                                 const TextInputOptions& options,
                                 std::function<void(std::optional<std::string>)> onResult)
    : SharedDialog(context, title,
                   options.confirmLabel.value_or(AppLocalizations::of(context).save()), false),
      field_(Gtk::manage(new Gtk::Entry())),
      onResult_(std::move(onResult)) {
  if (!options.label.empty()) {
    auto* label = Gtk::manage(new Gtk::Label(options.label));
    label->set_xalign(0);
    label->set_mnemonic_widget(*field_);
    body().pack_start(*label, Gtk::PACK_SHRINK);
  }
  field_->set_size_request(420, -1);
  field_->set_text(options.initialText);
  // Goes through accept() instead of calling the callback, so the frame still closes the dialog
  // and counts the answer.
  field_->signal_activate().connect([this] { accept(); });
  body().pack_start(*field_, Gtk::PACK_SHRINK);
}

// Must happen in this destructor: once the base destructor runs, the answered() override and
// onResult_ no longer exist.
TextInputDialog::~TextInputDialog() { answerIfOpen(); }

void TextInputDialog::on_show() {
  // The base class shows the window first; the focus is then moved to the entry.
  SharedDialog::on_show();
  field_->grab_focus();
}

void TextInputDialog::answered(bool confirmed) {
  // An empty callback is allowed and simply drops the answer; calling an empty std::function would
  // throw.
  if (!onResult_) return;
  if (confirmed) {
    onResult_(trimWhiteSpace(field_->get_text().raw()));
  } else {
    onResult_(std::nullopt);
  }
}

TextInputDialog* showTextInputDialog(Gtk::Widget& context, const std::string& title,
                                     std::function<void(std::optional<std::string>)> onResult,
                                     const TextInputOptions& options) {
  auto* dialog = new TextInputDialog(context, title, options, std::move(onResult));
  dialog->show_all();
  dialog->present();
  return dialog;
}

}  // namespace tandrel
