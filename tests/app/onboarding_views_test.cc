/*
 * Drives the onboarding widgets in test windows and checks what they show and what they report.
 * The fixture gives the flow two callbacks that write into its fields, the chosen codes and a
 * count of finishes, so a test acts through keys, clicks or direct calls and then reads the step
 * and those fields. Focus, layout and animation advance on the main loop, so such results are
 * mostly polled with waitUntil. The plain tests cover the language dropdown, its tie to the stored
 * locale, the entrance timing as pure arithmetic, and the check card down to its drawn colours.
 */
#include "app/ui/onboarding_flow.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>
#include <optional>

#include "app/onboarding_steps.h"
#include "app/ui/check_card.h"
#include "app/ui/language_chip.h"
#include "app/ui/language_dropdown.h"
#include "app/ui/locale_switcher.h"
#include "app/ui/slide_fade_in.h"
#include "app/ui/staggered_entrance.h"
#include "app/ui/step_progress_bar.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::waitUntil;

class OnboardingFlowTest : public ::testing::Test {
 protected:
  // The counter is compared as English text, and the current texts outlive a test, so the
  // destructor sets "id" again for whatever runs next.
  OnboardingFlowTest() { setCurrentTexts(AppLocalizations::forLocale("en")); }
  ~OnboardingFlowTest() override { setCurrentTexts(AppLocalizations::forLocale("id")); }

  // The managed flow belongs to the window once shown; flow_ only points at it. Each call builds
  // another flow, so a test that needs the same one again reads flow_.
  OnboardingFlow& show() {
    flow_ = Gtk::manage(new OnboardingFlow(
        steps_, "en", [this](const std::string& code) { chosen_.push_back(code); },
        [this] { ++finished_; }));
    window_.show(*flow_);
    testing::activateWindow(window_.window());
    return *flow_;
  }
  void key(unsigned keyval) { testing::tapKey(window_.window(), keyval); }

  // Members are initialised in the order of their declaration, so this one must stay above
  // window_: its comma expression sets GTK up before the window is built.
  bool gtk_ = (testing::ensureThemedGtk(), true);
  testing::TestWindow window_{1000, 860};
  OnboardingSteps steps_;
  OnboardingFlow* flow_ = nullptr;
  std::vector<std::string> chosen_;
  int finished_ = 0;
};

TEST_F(OnboardingFlowTest, ArrowKeysAndEnterPageThroughTheSteps) {
  auto& flow = show();
  ASSERT_TRUE(waitUntil([&] { return flow.has_focus(); })) << "the flow takes the focus";
  key(GDK_KEY_Left);
  EXPECT_EQ(flow.step(), 0) << "nothing before the first step";
  key(GDK_KEY_Right);
  key(GDK_KEY_Return);
  EXPECT_EQ(flow.step(), 2);
  // The counter counts from one while step() counts from zero: step 2 reads as 3.
  EXPECT_EQ(flow.counter().get_text(), "3 of 7");
  key(GDK_KEY_Left);
  EXPECT_EQ(flow.step(), 1);
  EXPECT_FALSE(flow.content()->forward());

  // A focused button keeps Enter for itself.
  // The button can only take the focus once the step change has shown it.
  ASSERT_TRUE(waitUntil([&] {
    // Asks again on each poll, since a request made while the button is still hidden has no
    // effect.
    if (!flow.backButton().has_focus()) flow.backButton().grab_focus();
    return flow.backButton().has_focus();
  }));
  key(GDK_KEY_Return);
  testing::settle();
  // Back took the step from 1 to 0. Had the flow handled Enter as well, the step would not have
  // ended at 0.
  EXPECT_EQ(flow.step(), 0);
  EXPECT_EQ(finished_, 0);

  flow.goToStep(6);
  // Back had the focus and is hidden on step 0, so the flow has to ask for the focus again before
  // it can get the arrow key.
  flow.grab_focus();
  key(GDK_KEY_Right);
  EXPECT_EQ(finished_, 1) << "forward from the last step finishes";
  EXPECT_EQ(flow.step(), 6);
}

TEST_F(OnboardingFlowTest, RightToLeftTheArrowKeysFollowTheReadingDirection) {
  auto& flow = show();
  // The direction is set after the flow was built and shown, so the keys must follow its current
  // value. Left is forward here: 0, 1, 2, then Right returns to 1.
  flow.set_direction(Gtk::TEXT_DIR_RTL);
  ASSERT_TRUE(waitUntil([&] { return flow.has_focus(); })) << "the flow takes the focus";
  key(GDK_KEY_Left);
  EXPECT_EQ(flow.step(), 1);
  key(GDK_KEY_Left);
  EXPECT_EQ(flow.step(), 2);
  key(GDK_KEY_Right);
  EXPECT_EQ(flow.step(), 1);
}

TEST_F(OnboardingFlowTest, SkipShowsOnEveryStepButTheLast) {
  auto& flow = show();
  for (int step = 0; step < OnboardingSteps::kCount; ++step) {
    SCOPED_TRACE(step);
    flow.goToStep(step);
    // The literal 6 is the last index of seven steps and has to change together with kCount.
    EXPECT_EQ(flow.skipButton().get_visible(), step < 6);
    EXPECT_EQ(flow.backButton().get_visible(), step > 0);
  }
  flow.goToStep(2);
  flow.skipButton().clicked();
  EXPECT_EQ(finished_, 1);
  // Skip finishes from where it is; it does not page to the last step first.
  EXPECT_EQ(flow.step(), 2);
}

// The marks, the counter and the step's title stay where they are from the
// first step to the last, in both reading directions: Skip leaving the top
// bar on the last step takes no height with it.
TEST_F(OnboardingFlowTest, TheStepsKeepTheirPlaceFromTheFirstToTheLast) {
  for (const auto direction : {Gtk::TEXT_DIR_LTR, Gtk::TEXT_DIR_RTL}) {
    SCOPED_TRACE(direction == Gtk::TEXT_DIR_RTL ? "rtl" : "ltr");
    // Both directions run on the same flow: the first pass builds it, the second only turns it
    // round.
    auto& flow = flow_ ? *flow_ : show();
    flow.set_direction(direction);
    // Gives x and y relative to the flow, then the height. The width is left out, so a label whose
    // text changes length still counts as in place.
    const auto placeOf = [&flow](Gtk::Widget& widget) {
      int x = 0;
      int y = 0;
      widget.translate_coordinates(flow, 0, 0, x, y);
      return std::array<int, 3>{x, y, widget.get_allocated_height()};
    };
    // Starts empty for each direction, because the mirrored layout has x positions of its own to
    // compare with.
    std::optional<std::array<std::array<int, 3>, 3>> first;
    for (int step = 0; step < OnboardingSteps::kCount; ++step) {
      SCOPED_TRACE(step);
      flow.goToStep(step);
      testing::settle();
      auto* title = testing::findWidgetByName(*flow.content(), "onboarding-title");
      ASSERT_NE(title, nullptr);
      // A widget that has had no layout yet reports a width of 1, and its coordinates would mean
      // nothing.
      ASSERT_TRUE(waitUntil([&] { return title->get_allocated_width() > 1; }));
      const std::array<std::array<int, 3>, 3> places{
          placeOf(flow.progressBar()), placeOf(const_cast<Gtk::Label&>(flow.counter())),
          placeOf(*title)};
      if (!first) first = places;
      EXPECT_EQ(places[0], (*first)[0]) << "the marks moved";
      EXPECT_EQ(places[1], (*first)[1]) << "the counter moved";
      // Only y is compared for the title; its x and height may differ from step to step.
      EXPECT_EQ(places[2][1], (*first)[2][1]) << "the title moved";
    }
    flow.goToStep(0);
  }
}

TEST_F(OnboardingFlowTest, TappingTheThirdMarkOnStepSixGoesBackFromTheLeft) {
  auto& flow = show();
  flow.goToStep(5);
  auto& bar = flow.progressBar();
  ASSERT_TRUE(waitUntil([&] { return bar.fillOf(5) == 1; }));
  testing::settle();
  // Seven segments with 6 px gaps repeat every (width + 6) / 7 pixels. At a width of 694 that is
  // 100: the third segment spans 200 to 294 and the click lands at 250.
  const double width = bar.get_allocated_width();
  // The middle of the third segment.
  testing::PointerEvents(bar).click((width + 6) / 7 * 2.5, 2, 1000);
  EXPECT_EQ(flow.step(), 2);
  ASSERT_NE(flow.content(), nullptr);
  EXPECT_FALSE(flow.content()->forward());
  EXPECT_EQ(flow.content()->get_name(), "onboarding-step-2");
  // The later marks empty over 350 ms; the earlier stay filled.
  EXPECT_TRUE(bar.fillOf(5) > 0) << "not at once";
  // Mark 2 belongs to the step now shown, so it stays full while those after it drain.
  ASSERT_TRUE(waitUntil([&] { return bar.fillOf(3) == 0 && bar.fillOf(5) == 0; }));
  EXPECT_EQ(bar.fillOf(2), 1);
  EXPECT_EQ(bar.fillOf(0), 1);

  EXPECT_EQ(bar.segmentAt(0), 0);
  EXPECT_EQ(bar.segmentAt(width - 1), 6);
  window_.screenshot("onboarding_step_3");
}

TEST_F(OnboardingFlowTest, TheLanguageChipReportsTheChosenCode) {
  auto& flow = show();
  auto& dropdown = flow.languageChip().dropdown();
  EXPECT_EQ(dropdown.get_active_text(), "English");
  dropdown.set_active_id("hi");
  // Exactly one entry: building the flow with "en" reported nothing.
  EXPECT_EQ(chosen_, std::vector<std::string>{"hi"});
}

TEST(LanguageDropdown, ShowsTheNormalisedCodeAndReportsOnlyChoices) {
  testing::ensureThemedGtk();
  std::vector<std::string> chosen;
  LanguageDropdown dropdown("de", [&](const std::string& code) { chosen.push_back(code); });
  // "de" is not on offer, so the dropdown falls back to "id" and code() returns that instead of
  // what was passed in.
  EXPECT_EQ(dropdown.get_active_text(), "Bahasa Indonesia");
  EXPECT_EQ(dropdown.code(), "id");
  dropdown.setCode("ar");
  EXPECT_EQ(dropdown.get_active_text(), "العربية");
  EXPECT_TRUE(chosen.empty()) << "showing a code reports nothing";
  dropdown.set_active(9);
  // Clearing the selection makes GTK emit the same changed signal as a choice, so the dropdown has
  // to drop the empty one itself.
  dropdown.set_active(-1);
  EXPECT_EQ(chosen, std::vector<std::string>{"pt"}) << "an empty choice is ignored";
}

TEST(LocaleSwitcher, FollowsAndStoresTheLocaleSetting) {
  testing::ensureThemedGtk();
  testing::TempDir dir;
  Container container({appPathsProvider.overrideWithValue(AppPaths(dir.path(), dir / "work")),
                       databaseProvider.overrideWithValue(AppDatabase::open(dir / "t.sqlite")),
                       initialSettingsProvider.overrideWithValue({{"locale", "fr"}})});
  auto* switcher = Gtk::manage(new LocaleSwitcher(container));
  testing::TestWindow window;
  window.show(*switcher);
  EXPECT_EQ(switcher->dropdown().code(), "fr");
  switcher->dropdown().set_active_id("zh");
  ASSERT_TRUE(waitUntil([&] { return container.read(settingsProvider).locale == "zh"; }));
  // Writes the setting behind the switcher's back, to show that it follows changes it did not
  // make.
  container.notifier(settingsProvider)->settings().setValue("locale", "ms");
  ASSERT_TRUE(waitUntil([&] { return switcher->dropdown().code() == "ms"; }));
  // Leaves time for a stray write to arrive, should showing "ms" have triggered one.
  testing::pumpFor(50);
  EXPECT_EQ(container.read(settingsProvider).locale, "ms") << "showing a value stores nothing";
}

TEST(StaggeredEntrance, TheTenthCardEntersAt378MsAndIsInPlaceAt658Ms) {
  // progressAt takes time as a fraction of the whole 700 ms run. Index 9 starts at 9 * 42 = 378 ms
  // and ends 280 ms later, at 658.
  constexpr double kMs = 700;
  EXPECT_EQ(StaggeredEntrance::progressAt(9, 377 / kMs), 0);
  EXPECT_EQ(StaggeredEntrance::progressAt(9, 378 / kMs), 0);
  EXPECT_GT(StaggeredEntrance::progressAt(9, 390 / kMs), 0);
  EXPECT_LT(StaggeredEntrance::progressAt(9, 650 / kMs), 1);
  EXPECT_NEAR(StaggeredEntrance::progressAt(9, 658 / kMs), 1, 1e-9);
  // Each card 42 ms after the one before, 280 ms long.
  EXPECT_EQ(StaggeredEntrance::progressAt(1, 42 / kMs), 0);
  EXPECT_NEAR(StaggeredEntrance::progressAt(1, 322 / kMs), 1, 1e-9);
  EXPECT_NEAR(StaggeredEntrance::progressAt(0, 280 / kMs), 1, 1e-9);
  // Indexes past the tenth start no later than at 0.6.
  EXPECT_EQ(StaggeredEntrance::progressAt(20, 1.0), 1);
  // 0.7 is 490 ms. Without the cap index 20 would start at 20 * 42 = 840 ms, after the run has
  // ended; capped at 0.6 it starts at 420 and ends at 700.
  EXPECT_GT(StaggeredEntrance::progressAt(20, 0.7), 0);
}

TEST(CheckCard, SelectionAndHoverChangeTheLookAndATapReports) {
  testing::ensureThemedGtk();
  testing::TestWindow window(460, 120);
  int taps = 0;
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* plain = Gtk::make_managed<CheckCard>("English", "English", false, [&] { ++taps; });
  auto* chosen = Gtk::make_managed<CheckCard>("Français", "French", true, [] {});
  row->pack_start(*plain, Gtk::PACK_SHRINK);
  row->pack_start(*chosen, Gtk::PACK_SHRINK);
  window.show(*row);
  EXPECT_EQ(plain->get_allocated_width(), CheckCard::kWidth);

  testing::PointerEvents pointer(*plain);
  pointer.cross(20, 20, true);
  EXPECT_TRUE(plain->hovered());
  ASSERT_TRUE(waitUntil([&] { return plain->unselectedFillOpacity() == 0.08; }));
  testing::PointerEvents(*chosen).cross(20, 20, true);
  EXPECT_TRUE(chosen->hovered());
  // Long enough for a hover animation to show itself; read at once, the amount could still be 1 by
  // chance.
  testing::pumpFor(250);
  EXPECT_EQ(chosen->selectedAmount(), 1) << "hover never changes the selected look";

  // The selected card is tinted pink; the plain one stays grey.
  auto pixels = testing::drawnPixels(window.window());
  // Red minus blue of one pixel, 6 px inside the card's left edge at half height. Grey gives about
  // 0 and pink clearly more. The point is translated to the window because the picture is of the
  // whole window, and rows are stepped by rowstride as they may be padded.
  auto redMinusBlue = [&](Gtk::Widget& card) {
    int x = 0;
    int y = 0;
    card.translate_coordinates(window.window(), 6, card.get_allocated_height() / 2, x, y);
    const std::size_t offset = static_cast<std::size_t>(y) * pixels->get_rowstride() +
                               static_cast<std::size_t>(x) * pixels->get_n_channels();
    const guint8* p = pixels->get_pixels() + offset;
    return int(p[0]) - int(p[2]);
  };
  EXPECT_GT(redMinusBlue(*chosen), redMinusBlue(*plain) + 20);
  window.screenshot("check_cards");

  pointer.cross(20, 20, false, 300, 0);
  EXPECT_FALSE(plain->hovered());
  pointer.click(30, 20, 1000);
  // One tap in all: the pointer entering and leaving did not count as any.
  EXPECT_EQ(taps, 1);
  plain->setSelected(true);
  ASSERT_TRUE(waitUntil([&] { return plain->selectedAmount() == 1; }));
}

}  // namespace
}  // namespace tandrel
