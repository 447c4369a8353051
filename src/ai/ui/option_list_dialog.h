#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/shared_dialog.h"

namespace Gtk {
class Button;
}

namespace tandrel {

// A simple dialog: a title and one option row per entry; choosing a row
// closes it with that row's index, anything else (cancel, Escape, the
// window's close button) with none. Deletes itself once answered.
class OptionListDialog : public SharedDialog {
 public:
  struct Option {
    std::string title;
    // Shown before the title (managed; the row owns it); may be null.
    Gtk::Widget* leading = nullptr;
  };
  OptionListDialog(Gtk::Widget& context, const std::string& title, std::vector<Option> options,
                   std::function<void(std::optional<std::size_t>)> onResult);
  ~OptionListDialog() override;

  const std::vector<Gtk::Button*>& optionButtons() const { return buttons_; }
  void choose(std::size_t index);

 protected:
  void answered(bool confirmed) override;

 private:
  std::vector<Gtk::Button*> buttons_;
  std::optional<std::size_t> chosen_;
  std::function<void(std::optional<std::size_t>)> onResult_;
};

}  // namespace tandrel
