#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "account/account_profile.h"
#include "core/async_value.h"

namespace tandrel {

class AppLocalizations;

// The signed-in user's name; empty while loading, after a failed load and
// when nobody is signed in.
std::string greetingName(const AsyncValue<std::optional<AccountProfile>>& profile);

// The greeting with the first word of the name (split at single spaces);
// the greeting without a name when that word is empty.
std::string greetingHeading(const AppLocalizations& texts, std::string_view name);

}  // namespace tandrel
