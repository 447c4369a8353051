#pragma once

#include <gtkmm/comboboxtext.h>

#include <functional>
#include <string>

namespace tandrel {

// A compact drop-down of the ten interface languages, each under its own
// name, in display order. Shows the current code after normalisation (an
// unsupported code shows Indonesian); choosing an entry reports its code.
class LanguageDropdown : public Gtk::ComboBoxText {
 public:
  LanguageDropdown(const std::string& code, std::function<void(const std::string&)> onChanged);

  // Shows the code without reporting it.
  void setCode(const std::string& code);
  // The code of the entry shown.
  std::string code() const;

 protected:
  void on_changed() override;

 private:
  std::function<void(const std::string&)> onChanged_;
  bool updating_ = false;
};

}  // namespace tandrel
