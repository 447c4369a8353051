#pragma once

#include <functional>
#include <string>

#include "controls/ui/shared_dialog.h"

namespace tandrel {

// The two-button question: title, message, cancel and the confirm button
// (in the error colour when destructive). The result is true only for the
// confirm button.
class ConfirmDialog : public SharedDialog {
 public:
  ConfirmDialog(Gtk::Widget& context, const std::string& title, const std::string& message,
                const std::string& confirmLabel, bool destructive,
                std::function<void(bool)> onResult);
  ~ConfirmDialog() override;

  void popWithTrue() { accept(); }
  void popWithFalse() { dismiss(); }

 protected:
  void answered(bool confirmed) override;

 private:
  std::function<void(bool)> onResult_;
};

// Opens the question as a modal dialog over the context's window and calls
// onResult once: true when confirmed, false when cancelled or dismissed.
// Returns the dialog, which deletes itself once answered.
ConfirmDialog* showConfirmDialog(Gtk::Widget& context, const std::string& title,
                                 const std::string& message, const std::string& confirmLabel,
                                 std::function<void(bool)> onResult, bool destructive = false);

}  // namespace tandrel
