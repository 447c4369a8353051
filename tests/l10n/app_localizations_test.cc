#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "l10n/current_texts.h"
#include "l10n/text_fill.h"

namespace tandrel {
namespace {

TEST(ForLocale, LanguageCodeOnly) {
  EXPECT_EQ(AppLocalizations::forLocale("pt_BR").localeName(), "pt");
  EXPECT_EQ(AppLocalizations::forLocale("zh-Hant-TW").localeName(), "zh");
  EXPECT_EQ(AppLocalizations::forLocale("in").localeName(), "id");
  EXPECT_TRUE(AppLocalizations::isSupported("in_ID"));
  EXPECT_FALSE(AppLocalizations::isSupported("de"));
  try {
    AppLocalizations::forLocale("de");
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "AppLocalizations.delegate failed to load unsupported locale \"de\". This is "
                  "likely an issue with the localizations generation tool.",
                  0),
              0u);
  }
}

TEST(Placeholders, IntsPlainAndSinglePass) {
  const auto en = AppLocalizations::forLocale("en");
  EXPECT_EQ(en.processFailedWithExitCode("ffmpeg", -3), "ffmpeg failed (exit code -3)");
  EXPECT_EQ(en.processFailedWithExitCode("{exitCode}", 1), "{exitCode} failed (exit code 1)");
  EXPECT_EQ(fillPlaceholders("{a}{b}{c}", {"a", "b"}, {"1", "{b}"}), "1{b}{c}");
}

TEST(CurrentTexts, IndonesianUntilSet) {
  EXPECT_EQ(currentTexts().localeName(), "id");
  setCurrentTexts(AppLocalizations::forLocale("fr"));
  EXPECT_EQ(currentTexts().localeName(), "fr");
  setCurrentTexts(AppLocalizations::forLocale("id"));
}

}  // namespace
}  // namespace tandrel
