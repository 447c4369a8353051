#pragma once

#include <functional>
#include <optional>
#include <string>

#include "controls/ui/shared_dialog.h"

namespace Gtk {
class Entry;
}

namespace tandrel {

struct TextInputOptions {
  std::string label;
  std::string initialText;
  // When absent the localized default confirm text is shown.
  std::optional<std::string> confirmLabel;
};

// One single-line field (420 px, focused when the dialog opens, holding the
// initial text) with cancel and confirm. Confirm and Enter answer the
// field's text trimmed of white space (possibly empty: nothing is
// validated); cancel and dismissal answer nothing.
class TextInputDialog : public SharedDialog {
 public:
  TextInputDialog(Gtk::Widget& context, const std::string& title, const TextInputOptions& options,
                  std::function<void(std::optional<std::string>)> onResult);
  ~TextInputDialog() override;

  Gtk::Entry& field() { return *field_; }

 protected:
  void answered(bool confirmed) override;
  void on_show() override;

 private:
  Gtk::Entry* field_;
  std::function<void(std::optional<std::string>)> onResult_;
};

// Opens the text dialog as a modal dialog over the context's window and
// calls onResult once. Returns the dialog, which deletes itself once
// answered.
TextInputDialog* showTextInputDialog(Gtk::Widget& context, const std::string& title,
                                     std::function<void(std::optional<std::string>)> onResult,
                                     const TextInputOptions& options = {});

}  // namespace tandrel
