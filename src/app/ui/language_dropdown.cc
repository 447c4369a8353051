/*
 * Fills a combo box with the supported languages, using the code as row id, and reports the user's
 * choices. The rows must exist before setCode(), which selects by id.
 */
#include "app/ui/language_dropdown.h"

#include "app/startup_stage.h"

namespace tandrel {

LanguageDropdown::LanguageDropdown(const std::string& code,
                                   std::function<void(const std::string&)> onChanged)
    : onChanged_(std::move(onChanged)) {
  set_name("language-dropdown");
  get_style_context()->add_class("language-dropdown");
  for (const auto& language : supportedUiLanguages()) {
    append(std::string(language.code), std::string(language.ownName));
  }
  setCode(code);
}

void LanguageDropdown::setCode(const std::string& code) {
  // set_active_id() emits "changed" before it returns; the flag lets on_changed() tell this from a
  // user's choice.
  updating_ = true;
  set_active_id(normalizeUiLanguage(code));
  updating_ = false;
}

std::string LanguageDropdown::code() const { return get_active_id(); }

void LanguageDropdown::on_changed() {
  Gtk::ComboBoxText::on_changed();
  if (updating_ || !onChanged_) return;
  const std::string chosen = get_active_id();
  if (!chosen.empty()) onChanged_(chosen);
}

}  // namespace tandrel
