#include "app/ui_language_providers.h"

namespace tandrel {

const Provider<SystemLocale> systemLocaleProvider{
    "systemLocaleProvider", [](ProviderRef&) { return readSystemLocale(); }};

const FutureProvider<std::optional<std::string>> geoCountryProvider{
    "geoCountryProvider", [](ProviderRef&) {
      return std::function<std::optional<std::string>()>(
          [] { return std::optional<std::string>(); });
    }};

}  // namespace tandrel
