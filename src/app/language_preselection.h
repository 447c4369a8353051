#pragma once

#include <optional>
#include <string>

#include "account/ui_language.h"

namespace tandrel {

// The language stage's automatic choice: a guess from the system after the
// page's first frame, replaced by the country's answer when it comes, and
// neither once the user has tapped a language. Lives as long as the stage,
// so a page rebuilt for the new language keeps what the user did.
class LanguagePreselection {
 public:
  // mayPreselect is false when a language was already stored when the
  // stage began (the introduction shown again): nothing is guessed then.
  LanguagePreselection(SystemLocale system, bool mayPreselect)
      : system_(std::move(system)), mayPreselect_(mayPreselect) {}

  bool chosenByUser() const { return chosenByUser_; }
  bool appliedFromCountry() const { return appliedFromCountry_; }

  // The user tapped a language: no later answer overrides it.
  void userChose() { chosenByUser_ = true; }
  // After the first frame of the page: the code to store, once per stage.
  std::optional<std::string> afterFirstFrame();
  // The country lookup's answer: the code to store, if any.
  std::optional<std::string> countryAnswered(const std::optional<std::string>& country);

 private:
  SystemLocale system_;
  bool mayPreselect_;
  bool chosenByUser_ = false;
  bool appliedFromCountry_ = false;
  bool guessed_ = false;
};

}  // namespace tandrel
