#pragma once

#include <functional>
#include <optional>
#include <string>

#include "account/ui_language.h"
#include "core/provider.h"

namespace tandrel {

// The platform's locale name and time zone, read once.
extern const Provider<SystemLocale> systemLocaleProvider;

// Asks the cloud service for the user's country; runs on a worker and never
// throws. Answers none, asking nothing, when the build has no cloud service.
using GeoCountryLookup = std::function<std::optional<std::string>()>;
extern const Provider<GeoCountryLookup> geoCountryLookupProvider;
// The country the cloud service sees the user in (two upper-case letters),
// or none; never fails.
extern const FutureProvider<std::optional<std::string>> geoCountryProvider;

}  // namespace tandrel
