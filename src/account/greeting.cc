#include "account/greeting.h"

#include "l10n/app_localizations.h"

namespace tandrel {

std::string greetingName(const AsyncValue<std::optional<AccountProfile>>& profile) {
  const auto* value = profile.valueOrNull();
  return value != nullptr && value->has_value() ? (*value)->name : std::string();
}

std::string greetingHeading(const AppLocalizations& texts, std::string_view name) {
  // " Ana" splits into "" and "Ana": an empty first word greets without a
  // name rather than as "Hi, ".
  const std::string_view first = name.substr(0, name.find(' '));
  return first.empty() ? texts.greetingGeneric() : texts.greetingWithName(std::string(first));
}

}  // namespace tandrel
