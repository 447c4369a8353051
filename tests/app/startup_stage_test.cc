/*
 * Checks decisions made without widgets or a database: which stage the app starts in, which
 * interface languages exist, how the onboarding steps move, and which language is preselected. The
 * first and third tests run tables of cases, each with a fresh input; the preselection test calls
 * one object in different orders, because there the order of events decides the result.
 */
#include "app/startup_stage.h"

#include <gtest/gtest.h>

#include "app/language_preselection.h"
#include "app/onboarding_steps.h"
#include "core/app_settings.h"
#include "core/setup_providers.h"
#include "l10n/app_localizations.h"
#include "media/setup_status.h"

namespace tandrel {
namespace {

using Encoders = AsyncValue<std::vector<VideoEncoder>>;
using Stored = std::map<std::string, std::string>;

// All four flags are true, so the state of the encoder probe alone decides whether set-up is
// needed.
SetupStatus readyWith(Encoders encoders) { return {true, true, true, true, std::move(encoders)}; }

TEST(StartupStage, FollowsTheFlagsAndTheProgramsReadiness) {
  const SetupStatus found = readyWith(Encoders::data({VideoEncoder::x264}));
  SetupStatus noFfprobe = found;
  // Each copy turns off a single flag, so a result of setup can be traced to that flag.
  noFfprobe.ffmpegReady = false;
  SetupStatus noModel = found;
  noModel.modelReady = false;
  const Stored passed = {{"onboarding_done", "true"}, {"setup_done", "true"}};
  // The first unmet condition wins, in the order language, intro, setup, app. A finished intro
  // also covers a missing language_chosen. Flags count only when spelled "true": "TRUE" leads back
  // to language, and "1" with a chosen language to intro. A probe that is still loading does not
  // hold the app back, while an empty list or a failure does, and a probe running again is judged
  // by its last result.
  struct Case {
    const char* name;
    Stored stored;
    SetupStatus status;
    StartupStage expected;
  } cases[] = {
      {"fresh", {}, found, StartupStage::language},
      {"language chosen", {{"language_chosen", "true"}}, found, StartupStage::intro},
      {"intro done without language_chosen",
       {{"onboarding_done", "true"}},
       found,
       StartupStage::setup},
      {"intro done in capitals", {{"onboarding_done", "TRUE"}}, found, StartupStage::language},
      {"intro done as 1",
       {{"onboarding_done", "1"}, {"language_chosen", "true"}},
       found,
       StartupStage::intro},
      {"set-up off, programs found",
       {{"onboarding_done", "true"}, {"setup_done", "false"}},
       found,
       StartupStage::setup},
      {"everything passed", passed, found, StartupStage::app},
      {"probe still loading", passed, readyWith(Encoders::loading()), StartupStage::app},
      {"probe found no encoder", passed, readyWith(Encoders::data({})), StartupStage::setup},
      {"probe failed", passed,
       readyWith(Encoders::failure(std::make_exception_ptr(std::runtime_error("x")))),
       StartupStage::setup},
      {"probe running again after a list", passed,
       readyWith(Encoders::data({VideoEncoder::x264}).refreshing()), StartupStage::app},
      {"probe running again after no encoder", passed, readyWith(Encoders::data({}).refreshing()),
       StartupStage::setup},
      {"ffprobe removed", passed, noFfprobe, StartupStage::setup},
      {"model removed", passed, noModel, StartupStage::setup},
      {"language stage ignores the programs", {}, noFfprobe, StartupStage::language},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto settings = AppSettings::fromMap(c.stored, "/work");
    EXPECT_EQ(startupStage(settings, needsSetup(c.status)), c.expected);
  }
}

TEST(StartupStage, LanguageListMatchesTheInterfaceLanguages) {
  const auto& languages = supportedUiLanguages();
  // The order is checked too, not just the set of codes; index 3 is "ar", whose own name is
  // compared below.
  const char* order[] = {"id", "en", "ms", "ar", "hi", "zh", "nl", "es", "fr", "pt"};
  for (std::size_t i = 0; i < languages.size(); ++i) {
    EXPECT_EQ(languages[i].code, order[i]);
    EXPECT_TRUE(isUiLanguageCode(languages[i].code));
    // Every code has its catalogue.
    EXPECT_EQ(AppLocalizations::forLocale(std::string(languages[i].code)).localeName(),
              languages[i].code);
  }
  EXPECT_EQ(languages[3].ownName, "العربية");
  // A code outside the list, or an empty one, falls back to "id"; a listed code comes back
  // unchanged.
  EXPECT_EQ(normalizeUiLanguage("de"), "id");
  EXPECT_EQ(normalizeUiLanguage(""), "id");
  EXPECT_EQ(normalizeUiLanguage("pt"), "pt");
}

TEST(OnboardingSteps, GoToStepMovesFinishesOrIgnores) {
  using C = OnboardingSteps::Change;
  // Step 6 is the last, so 7 or 12 finishes and leaves the step where it was. A negative target is
  // ignored and keeps the direction too. Going from 4 to 4 counts as a move, but not a forward
  // one, since the target has to be greater for that.
  struct Case {
    int from;
    int to;
    C change;
    int step;
    bool forward;
  } cases[] = {
      {0, -1, C::none, 0, true},     {0, 1, C::moved, 1, true},  {6, 7, C::finished, 6, true},
      {3, 12, C::finished, 3, true}, {5, 2, C::moved, 2, false}, {0, 3, C::moved, 3, true},
      {4, 4, C::moved, 4, false},    {2, -5, C::none, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    OnboardingSteps fresh;
    // A new object already stands at step 0. Any other start is reached by a forward move, which
    // explains the true kept in the ignored case from 2.
    if (c.from > 0) fresh.goToStep(c.from);
    EXPECT_EQ(fresh.goToStep(c.to), c.change);
    EXPECT_EQ(fresh.step(), c.step);
    EXPECT_EQ(fresh.movingForward(), c.forward);
  }
}

TEST(LanguagePreselection, GuessOnceThenCountryUnlessTheUserChose) {
  // German is not an interface language. The system guess for it is "en", unlike
  // normalizeUiLanguage("de"), which gives "id".
  const SystemLocale german{"de_DE.UTF-8", "Europe/Berlin"};
  {
    LanguagePreselection stage(german, true);
    EXPECT_EQ(stage.afterFirstFrame(), "en");
    EXPECT_EQ(stage.afterFirstFrame(), std::nullopt) << "a rebuilt page guesses no more";
    // A guess is not a choice, so the country may still replace it.
    EXPECT_EQ(stage.countryAnswered("ID"), "id") << "a later country replaces the guess";
    EXPECT_TRUE(stage.appliedFromCountry());
  }
  {
    // English tapped before the country answer ID arrives.
    LanguagePreselection stage(german, true);
    // From here on neither the country nor the system guess may change the language.
    stage.userChose();
    EXPECT_EQ(stage.countryAnswered("ID"), std::nullopt);
    EXPECT_EQ(stage.afterFirstFrame(), std::nullopt);
  }
  {
    // The country answered before the first frame: no system guess over it.
    LanguagePreselection stage(german, true);
    EXPECT_EQ(stage.countryAnswered("US"), "en");
    EXPECT_EQ(stage.afterFirstFrame(), std::nullopt);
  }
  {
    LanguagePreselection stage(german, true);
    // A missing or empty country decides nothing and does not count as applied.
    EXPECT_EQ(stage.countryAnswered(std::nullopt), std::nullopt);
    EXPECT_EQ(stage.countryAnswered(""), std::nullopt);
    EXPECT_FALSE(stage.appliedFromCountry());
  }
  {
    // A language already stored when the stage began is kept.
    LanguagePreselection stage(german, false);
    EXPECT_EQ(stage.afterFirstFrame(), std::nullopt);
    EXPECT_EQ(stage.countryAnswered("ID"), std::nullopt);
  }
}

}  // namespace
}  // namespace tandrel
