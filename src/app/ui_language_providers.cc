/*
 * Builds the country lookup in two steps: one provider picks the function to ask with, according
 * to the configured endpoints, and the future provider hands that function on as its work.
 */
#include "app/ui_language_providers.h"

#include "account/account_providers.h"
#include "account/geo_country.h"
#include "core/container.h"
#include "core/http_client.h"
#include "core/shell_providers.h"

namespace tandrel {

const Provider<SystemLocale> systemLocaleProvider{"systemLocaleProvider",
                                                  [](ProviderRef&) { return readSystemLocale(); }};

const Provider<GeoCountryLookup> geoCountryLookupProvider{
    "geoCountryLookupProvider", [](ProviderRef& ref) {
      const auto endpoints = ref.watch(cloudEndpointsProvider);
      if (!endpoints.isConfigured()) {
        return GeoCountryLookup([] { return std::optional<std::string>(); });
      }
      // Client and base address are captured here, since the lookup runs later, when ref may no
      // longer be used.
      return GeoCountryLookup([client = ref.watch(webClientProvider), base = endpoints.apiBaseUrl] {
        return lookUpGeoCountry(*client, base);
      });
    }};

const FutureProvider<std::optional<std::string>> geoCountryProvider{
    "geoCountryProvider", [](ProviderRef& ref) {
      return std::function<std::optional<std::string>()>(ref.watch(geoCountryLookupProvider));
    }};

}  // namespace tandrel
