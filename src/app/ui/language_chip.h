#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <string>

namespace tandrel {

class LanguageDropdown;

// A pill holding the language icon and a LanguageDropdown on the current
// code; choosing another language reports its code.
class LanguageChip : public Gtk::EventBox {
 public:
  LanguageChip(const std::string& code, std::function<void(const std::string&)> onChanged);

  LanguageDropdown& dropdown() { return *dropdown_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  LanguageDropdown* dropdown_;
};

}  // namespace tandrel
