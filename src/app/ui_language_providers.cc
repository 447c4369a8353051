#include "app/ui_language_providers.h"

#include "core/container.h"

namespace tandrel {

const Provider<SystemLocale> systemLocaleProvider{"systemLocaleProvider",
                                                  [](ProviderRef&) { return readSystemLocale(); }};

const Provider<GeoCountryLookup> geoCountryLookupProvider{
    "geoCountryLookupProvider",
    [](ProviderRef&) { return GeoCountryLookup([] { return std::optional<std::string>(); }); }};

const FutureProvider<std::optional<std::string>> geoCountryProvider{
    "geoCountryProvider", [](ProviderRef& ref) {
      return std::function<std::optional<std::string>()>(ref.watch(geoCountryLookupProvider));
    }};

}  // namespace tandrel
