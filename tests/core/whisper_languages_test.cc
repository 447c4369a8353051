/*
 * Checks the order, labels and uniqueness of the language choices, which are pairs of value and
 * label. The labels come from the current texts, which the whole program shares, so the test
 * switches them to Arabic and then back to Indonesian.
 */
#include "core/whisper_languages.h"

#include <gtest/gtest.h>

#include <set>

#include "l10n/current_texts.h"

namespace tandrel {
namespace {

TEST(WhisperLanguages, ChoicesStartWithAutoAndTheLocalLanguagesThenEveryOtherOnce) {
  const auto choices = whisperLanguageChoices();
  // One more than the languages, for the auto entry.
  ASSERT_EQ(choices.size(), whisperLanguages().size() + 1);
  EXPECT_EQ(choices[0], (std::pair<std::string, std::string>{"auto", "Deteksi otomatis"}));
  setCurrentTexts(AppLocalizations::forLocale("ar"));
  EXPECT_EQ(whisperLanguageChoices()[0].second, "اكتشاف تلقائي");
  setCurrentTexts(AppLocalizations::forLocale("id"));
  const std::vector<std::string> first = {"id", "en", "ms", "jw", "su", "ar",
                                          "hi", "zh", "nl", "es", "fr", "pt"};
  // Shifted by one because auto is at 0: first[7] is zh, found at choices[8].
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(choices[i + 1].first, first[i]);
  EXPECT_EQ(choices[1].second, "Bahasa Indonesia · id");
  EXPECT_EQ(choices[8].second, "中文 · zh");

  std::set<std::string> values;
  for (const auto& [value, label] : choices) {
    EXPECT_TRUE(values.insert(value).second) << value;
    if (value != "auto") {
      EXPECT_TRUE(isWhisperLanguageCode(value));
      EXPECT_TRUE(label.ends_with(" · " + value)) << label;
    }
  }
  // The rest follows the own names: Deutsch before Italiano before Suomi.
  const auto at = [&](const std::string& code) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
      if (choices[i].first == code) return i;
    }
    // A missing code ranks behind every real index, so it fails as the smaller side of the
    // comparisons below.
    return choices.size();
  };
  EXPECT_LT(at("de"), at("it"));
  EXPECT_LT(at("it"), at("fi"));
  EXPECT_GT(at("de"), at("pt"));
  // Javanese is listed as jw here, and jv is refused.
  EXPECT_FALSE(isWhisperLanguageCode("jv"));
  EXPECT_FALSE(isWhisperLanguageCode("auto"));
}

}  // namespace
}  // namespace tandrel
