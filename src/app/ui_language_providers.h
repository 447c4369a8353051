#pragma once

#include <optional>
#include <string>

#include "account/ui_language.h"
#include "app/provider.h"

namespace tandrel {

// The platform's locale name and time zone, read once.
extern const Provider<SystemLocale> systemLocaleProvider;
// The country the cloud service sees the user in (two upper-case letters),
// or none; never fails. Answers none while the program has no cloud
// endpoints to ask.
extern const FutureProvider<std::optional<std::string>> geoCountryProvider;

}  // namespace tandrel
