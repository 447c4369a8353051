/*
 * Builds small widgets directly and reads back their text, colour, size and animation state, and
 * checks how the theme is applied. Each test first calls ensureThemedGtk(), because the style
 * sheet is shared by the whole process and the colours depend on it. Checks of allocated sizes and
 * running animations need the widget shown in a TestWindow; the others just walk the widget tree.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "app/ui/brand_logo.h"
#include "app/ui/slide_fade_in.h"
#include "app/ui/status_strip.h"
#include "app/ui/tag_chip.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/app_theme.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/status_badge.h"
#include "core/main_loop.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::findWidgets;
using testing::TestWindow;

// The first three keys are kept in order and the rest dropped, so five keys end at "K". An empty
// list gives no badge at all.
TEST(SmallViewsTest, KeyChipRowShowsAtMostThreeDefaultBadges) {
  testing::ensureThemedGtk();
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases{
      {{"Ctrl", "Shift", "K", "X", "Y"}, {"Ctrl", "Shift", "K"}},
      {{"Space"}, {"Space"}},
      {{}, {}},
  };
  for (const auto& [keys, shown] : cases) {
    KeyChipRow row(keys);
    std::vector<std::string> texts;
    for (auto* badge : findWidgets<StatusBadge>(row)) {
      texts.push_back(badge->text());
      EXPECT_EQ(badge->color(), kSecondaryColor);
    }
    EXPECT_EQ(texts, shown);
  }
}

TEST(SmallViewsTest, AccentButtonTakesItsLookFromTheTheme) {
  testing::ensureThemedGtk();
  int presses = 0;
  AccentButton primary("Continue", "arrow_forward", [&] { ++presses; });
  AccentButton secondary(
      "Skip", "skip_next", [&] { ++presses; }, false);
  // Has no callback, so its click below adds nothing: three clicks give two presses.
  AccentButton inert("Soon", "schedule");
  TestWindow window;
  auto* row = Gtk::manage(new Gtk::Box());
  // Otherwise the row would be stretched to the height of the window, and the 36 pixels checked
  // below would not be the button's own height.
  row->set_valign(Gtk::ALIGN_START);
  for (auto* button : {&primary, &secondary, &inert}) row->pack_start(*button, Gtk::PACK_SHRINK);
  window.show(*row);

  EXPECT_EQ(primary.get_allocated_height(), 36);
  const auto accent = secondary.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  // The secondary button draws its text in the accent colour: full red, and green 0x4D, which is
  // 77 of 255 or about 0.302. The primary button's text is checked against white.
  EXPECT_NEAR(accent.get_red(), 1.0, 0.01);
  EXPECT_NEAR(accent.get_green(), 0x4D / 255.0, 0.01);
  const auto white = primary.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  EXPECT_NEAR(white.get_green(), 1.0, 0.01);
  EXPECT_TRUE(inert.get_style_context()->has_class("inert"));
  primary.clicked();
  secondary.clicked();
  inert.clicked();
  EXPECT_EQ(presses, 2);
  // The buttons live on the stack while the row is managed by its parent, so they are taken out
  // before the window and the row are destroyed.
  row->remove(primary);
  row->remove(secondary);
  row->remove(inert);
}

TEST(SmallViewsTest, StatusStripShowsActionOrProgress) {
  testing::ensureThemedGtk();
  TestWindow window;
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  // Three rules are set up here: a fraction above 1 is limited, so 1.7 reads back as 1.0; a strip
  // without a fraction animates; and a strip with an action widget has no bar, even though it was
  // given 0.5.
  auto* determinate = Gtk::manage(new StatusStrip("download", kBrandAccent, "Downloading", 1.7));
  auto* indeterminate = Gtk::manage(new StatusStrip("sync", kBrandAccent, "Preparing"));
  auto* withAction = Gtk::manage(
      new StatusStrip("error", kErrorColor, "Failed", 0.5, Gtk::manage(new Gtk::Button("Retry"))));
  for (auto* strip : {determinate, indeterminate, withAction}) {
    column->pack_start(*strip, Gtk::PACK_SHRINK);
  }
  window.show(*column);
  ASSERT_NE(determinate->progressBar(), nullptr);
  EXPECT_EQ(determinate->progressBar()->fraction(), 1.0);
  EXPECT_FALSE(determinate->progressBar()->animating());
  ASSERT_NE(indeterminate->progressBar(), nullptr);
  EXPECT_TRUE(indeterminate->progressBar()->animating());
  EXPECT_EQ(indeterminate->progressBar()->get_allocated_height(), 6);
  EXPECT_EQ(withAction->progressBar(), nullptr);
  EXPECT_EQ(findWidgets<Gtk::Button>(*withAction).size(), 1u);
  // Hiding has to stop the animation, although the bar itself stays in the strip.
  indeterminate->hide();
  EXPECT_FALSE(indeterminate->progressBar()->animating());
}

TEST(SmallViewsTest, BrandLogoScalesTheMarkAndAddsTheWordmark) {
  testing::ensureThemedGtk();
  for (const auto& [size, wordmark] : std::vector<std::pair<int, bool>>{{30, true}, {40, false}}) {
    BrandLogo logo(size, wordmark);
    auto images = findWidgets<Gtk::Image>(logo);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_TRUE(images[0]->get_pixbuf());
    EXPECT_EQ(images[0]->get_pixbuf()->get_height(), size);
    auto labels = findWidgets<Gtk::Label>(logo);
    ASSERT_EQ(labels.size(), wordmark ? 1u : 0u);
    if (wordmark) {
      EXPECT_EQ(labels[0]->get_text(), "Quorvel");
      // For size 30 the gap is 0.3 * 30, so 9 pixels.
      EXPECT_EQ(logo.get_spacing(), int(std::lround(0.3 * size)));
    }
  }
}

TEST(SmallViewsTest, SlideFadeInEntersFromItsSideAndSettles) {
  testing::ensureThemedGtk();
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    TestWindow window(400, 200);
    auto* entrance = Gtk::manage(new SlideFadeIn(forward));
    auto* page = Gtk::manage(new Gtk::Label("page"));
    entrance->add(*page);
    window.show(*entrance);
    // Waits until the slide has visibly begun, to catch the page on its way.
    ASSERT_TRUE(runMainLoopUntil([&] { return entrance->progress() > 0.05; }, 2000));
    // On a slow machine the slide may be almost over by now; the checks in between are then
    // skipped, and the end state alone is tested.
    if (entrance->progress() < 0.9) {
      const int offset = page->get_allocation().get_x() - entrance->get_allocation().get_x();
      // Going forward the page starts to the right of its place, going backward to the left.
      EXPECT_EQ(offset > 0, forward);
      EXPECT_NE(offset, 0);
      EXPECT_LT(page->get_opacity(), 1.0);
    }
    ASSERT_TRUE(runMainLoopUntil([&] { return !entrance->running(); }, 3000));
    EXPECT_EQ(entrance->progress(), 1.0);
    EXPECT_EQ(page->get_opacity(), 1.0);
    EXPECT_EQ(page->get_allocation().get_x(), entrance->get_allocation().get_x());
  }
}

TEST(SmallViewsTest, MissingStyleSheetKeepsTheDarkVariantAndReportsIt) {
  testing::ensureThemedGtk();
  testing::TempDir empty;
  {
    // Points the assets at an empty folder, so no style sheet can be found there. The call reports
    // false, yet the preference for the dark variant has to be on.
    testing::ScopedEnv assets("TANDREL_ASSETS_DIR", empty.path().string());
    EXPECT_FALSE(applyAppTheme());
    EXPECT_TRUE(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme());
  }
  // The changed variable ended with the block above, so the sheet is found again. This also
  // restores the theme for tests that run later.
  EXPECT_TRUE(applyAppTheme());
  // Applying again replaces the sheet rather than stacking a second one.
  EXPECT_TRUE(applyAppTheme());
  AccentButton secondary(
      "Skip", "skip_next", [] {}, false);
  const auto accent = secondary.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  EXPECT_NEAR(accent.get_green(), 0x4D / 255.0, 0.01);
}

}  // namespace
}  // namespace tandrel
