/*
 * Pins how a locale name selects a language and how counts and values are put into its texts.
 * forLocale() gives an object whose methods return finished sentences, while fillMessage() and
 * fillPlaceholders() are also called directly with templates written here, to reach cases such as
 * broken braces. currentTexts() is state shared by the whole process, so its default has to be
 * read before the same test replaces it. The expected sentences are literals, and a reworded
 * translation has to be changed here as well.
 */
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "l10n/current_texts.h"
#include "l10n/text_fill.h"

namespace tandrel {
namespace {

// Region, script and encoding are dropped: zh-Hant-TW gives zh and en_US.UTF-8 gives en. Both the
// underscore and the hyphen end the language code. The older code "in" for Indonesian is mapped to
// "id".
TEST(ForLocale, OnlyTheLanguageCodeCounts) {
  const struct {
    const char* locale;
    const char* language;
  } cases[] = {
      {"pt_BR", "pt"},       {"pt", "pt"}, {"zh_CN", "zh"}, {"zh-Hant-TW", "zh"}, {"en_US", "en"},
      {"en_US.UTF-8", "en"}, {"in", "id"}, {"in_ID", "id"}, {"ar_EG", "ar"},      {"hi_IN", "hi"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(AppLocalizations::isSupported(c.locale)) << c.locale;
    EXPECT_EQ(AppLocalizations::forLocale(c.locale).localeName(), c.language) << c.locale;
  }
  // The locale name of every language is its two-letter code.
  for (const char* code : {"ar", "en", "es", "fr", "hi", "id", "ms", "nl", "pt", "zh"}) {
    EXPECT_EQ(AppLocalizations::forLocale(code).localeName(), code);
  }
}

TEST(ForLocale, OtherLanguagesFailWithTheLocaleQuoted) {
  for (const std::string locale : {"de", "de_DE", "ja", ""}) {
    EXPECT_FALSE(AppLocalizations::isSupported(locale)) << locale;
    try {
      // Expected to throw; reaching the next statement records a failure but lets the remaining
      // locales run.
      AppLocalizations::forLocale(locale);
      ADD_FAILURE() << locale << " was accepted";
    } catch (const std::logic_error& e) {
      // The beginning of the message is compared word for word, with the locale in quotes. Of the
      // rest, only the mention of GitHub after that beginning is required.
      const std::string expected =
          "AppLocalizations.delegate failed to load unsupported locale \"" + locale +
          "\". This is likely an issue with the localizations "
          "generation tool. ";
      const std::string message = e.what();
      EXPECT_EQ(message.substr(0, expected.size()), expected);
      EXPECT_NE(message.find("GitHub", expected.size()), std::string::npos) << message;
    }
  }
}

TEST(CurrentTexts, IndonesianUntilTheRootSetsTheLanguage) {
  // Each test runs in a process of its own, so nothing has set the texts yet.
  EXPECT_EQ(currentTexts().localeName(), "id");
  EXPECT_EQ(currentTexts().hueRangeRed(), "Merah");
  // Replaces the texts for the whole process, so this has to come after the checks on the default.
  setCurrentTexts(AppLocalizations::forLocale("fr"));
  EXPECT_EQ(currentTexts().localeName(), "fr");
  EXPECT_EQ(currentTexts().shortcutsButtonTooltip("Ctrl+K"), "Raccourcis et commandes (Ctrl+K)");
}

// Numbers get no grouping in any of these texts: 1234567 stays as it is and does not become
// 1,234,567. A minus sign is kept.
TEST(Placeholders, IntsArePlainDecimal) {
  const auto en = AppLocalizations::forLocale("en");
  EXPECT_EQ(en.processFailedWithExitCode("ffmpeg", -3), "ffmpeg failed (exit code -3)");
  EXPECT_EQ(en.captionTrackName(12), "Caption 12");
  EXPECT_EQ(AppLocalizations::forLocale("zh").captionTrackName(12), "文案 12");
  EXPECT_EQ(en.translatingProgress(1234567, 2000000), "Translating… 1234567/2000000");
}

// Only the count that the group names picks the form: filesImportedSkipped(1, 2) says "1 file"
// although 2 were skipped. In Arabic the last two digits decide from three upwards, so 103 takes
// the same form as 3 to 10, and 11 a different one.
TEST(Plurals, CountsTakeTheFormTheirLanguageUsesForTheNumber) {
  const auto text = [](const char* code) { return AppLocalizations::forLocale(code); };
  const struct {
    std::string shown;
    const char* expected;
  } cases[] = {
      {text("en").filesImported(1), "1 file imported"},
      {text("en").filesImported(0), "0 files imported"},
      {text("en").filesImported(21), "21 files imported"},
      {text("en").exportsQueued(1), "1 export added to the queue"},
      {text("en").reelSummaryLine("9:16", 1, "0:05"), "9:16 • 1 segment • 0:05"},
      {text("en").filesImportedSkipped(1, 2), "1 file imported, 2 skipped (format not supported)"},
      {text("en").captionTranscribingClips(1),
       "Transcribing 1 clip; its captions are added when done"},
      // French and Portuguese count 0 with the singular, Spanish does not.
      {text("fr").filesImportedIntoProject(0), "0 fichier importé dans le projet"},
      {text("pt").filesImported(0), "0 arquivo importado"},
      {text("es").filesImported(0), "0 archivos importados"},
      {text("nl").segmentCount(1), "1 segment"},
      {text("hi").filesImportedIntoProject(1), "1 फ़ाइल प्रोजेक्ट में इम्पोर्ट हुई"},
      // Arabic has forms for one, two, three to ten and eleven on.
      {text("ar").minutesCount(1), "دقيقة واحدة"},
      {text("ar").minutesCount(2), "دقيقتان"},
      {text("ar").minutesCount(5), "5 دقائق"},
      {text("ar").minutesCount(11), "11 دقيقة"},
      {text("ar").minutesCount(103), "103 دقائق"},
      // Languages without number forms keep one text.
      {text("id").captionTranscribingClips(1),
       "Mentranskrip 1 klip; caption-nya ditambahkan otomatis setelah selesai"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
}

// An exact branch such as =0 wins over the category, and a category without a branch falls back to
// other. In English -1 counts as one and keeps its sign. Chinese has no singular category, so 1
// gives "1 items" even though a one branch is there. A group that cannot be read comes back
// unchanged, braces included.
TEST(Plurals, GroupsChooseExactThenCategoryThenOtherAndKeepWhatDoesNotParse) {
  const struct {
    const char* text;
    const char* language;
    const char* value;
    const char* expected;
  } cases[] = {
      {"{n, plural, =0{none} one{{n} item} other{{n} items}}", "en", "0", "none"},
      {"{n, plural, =0{none} one{{n} item} other{{n} items}}", "en", "1", "1 item"},
      {"{n, plural, =0{none} one{{n} item} other{{n} items}}", "en", "-1", "-1 item"},
      {"{n, plural, one{{n} item} other{{n} items}} left", "en", "7", "7 items left"},
      {"{n, plural, one{{n} item} few{{n} few} other{{n} items}}", "ar", "4", "4 few"},
      {"{n, plural, one{{n} item} other{{n} items}}", "zh", "1", "1 items"},
      // Not a number, a missing branch list, braces that never close.
      {"{n, plural, one{a} other{b}}", "en", "x", "{n, plural, one{a} other{b}}"},
      {"{n, plural, }", "en", "1", "{n, plural, }"},
      {"{n, plural, one{a other{b}", "en", "1", "{n, plural, one{a other{b}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fillMessage(c.text, c.language, {"n"}, {c.value}), c.expected) << c.text;
  }
}

// Values are matched by name and not by position: for step 3 of 7 Hindi puts the 7 first, while
// the arguments stay in the same order.
TEST(Placeholders, EachLanguagePlacesTheValuesWhereItsSentenceNeedsThem) {
  const struct {
    const char* language;
    std::string text;
    const char* expected;
  } cases[] = {
      {"en", AppLocalizations::forLocale("en").onboardingStepOfTotal(3, 7), "3 of 7"},
      {"hi", AppLocalizations::forLocale("hi").onboardingStepOfTotal(3, 7), "7 में से 3"},
      {"zh", AppLocalizations::forLocale("zh").onboardingStepOfTotal(3, 7), "第 3 / 7 步"},
      {"zh", AppLocalizations::forLocale("zh").shortcutsButtonTooltip("Ctrl+K"),
       "快捷键与命令（Ctrl+K）"},
      {"zh", AppLocalizations::forLocale("zh").greetingWithName("Ana"), "你好，Ana"},
      {"zh", AppLocalizations::forLocale("zh").lineError(4, "x"), "第 4 行：x"},
      {"fr", AppLocalizations::forLocale("fr").transcribingPercent("42"), "Transcription… 42 %"},
      {"en", AppLocalizations::forLocale("en").restoreReplaceLocalQuestion(""),
       "\nReplace the local data with the backup?"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.language;
}

TEST(Placeholders, ValuesAreInsertedUnchangedInOnePass) {
  const auto en = AppLocalizations::forLocale("en");
  // The program name looks like a placeholder that exists in this very text. A second pass would
  // turn it into 1; a single pass leaves it as typed.
  EXPECT_EQ(en.processFailedWithExitCode("{exitCode}", 1), "{exitCode} failed (exit code 1)");
  EXPECT_EQ(en.deleteProjectQuestion("a \"b\" {name}"), "Delete \"a \"b\" {name}\"?");
  // {a} becomes 1, {b} becomes the literal text {b}, which is not filled again, and {c} has no
  // value and stays.
  EXPECT_EQ(fillPlaceholders("{a}{b}{c}", {"a", "b"}, {"1", "{b}"}), "1{b}{c}");
}

}  // namespace
}  // namespace tandrel
