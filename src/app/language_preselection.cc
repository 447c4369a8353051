/*
 * Decides which language code to store, first from the locale name and time zone, later from the
 * country too.
 */
#include "app/language_preselection.h"

namespace tandrel {

std::optional<std::string> LanguagePreselection::afterFirstFrame() {
  if (!mayPreselect_ || guessed_ || chosenByUser_ || appliedFromCountry_) return std::nullopt;
  guessed_ = true;
  return resolveUiLanguage(std::nullopt, system_.localeName, system_.timeZone);
}

std::optional<std::string> LanguagePreselection::countryAnswered(
    const std::optional<std::string>& country) {
  // guessed_ is not tested, so an answer can still replace the guess.
  if (!mayPreselect_ || chosenByUser_ || !country || country->empty()) return std::nullopt;
  appliedFromCountry_ = true;
  return resolveUiLanguage(country, system_.localeName, system_.timeZone);
}

}  // namespace tandrel
