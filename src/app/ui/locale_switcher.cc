/*
 * Binds the language chip to the stored locale in both directions. A choice writes the setting;
 * the listener then passes the new locale to setCode(), which does not report it, so the two never
 * chase each other.
 */
#include "app/ui/locale_switcher.h"

#include "app/ui/language_dropdown.h"
#include "core/container.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"

namespace tandrel {

LocaleSwitcher::LocaleSwitcher(tandrel::Container& container)
    : LanguageChip(container.read(settingsProvider).locale, [&container](const std::string& code) {
        container.notifier(settingsProvider)->settings().setValue("locale", code);
      }) {
  set_name("locale-switcher");
  localeChanged_ = container.listen(
      settingsProvider, [](const AppSettings& settings) { return settings.locale; },
      std::function<void(const std::string&)>(
          [this](const std::string& locale) { dropdown().setCode(locale); }));
}

}  // namespace tandrel
