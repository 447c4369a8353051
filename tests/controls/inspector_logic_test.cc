/*
 * Checks the arithmetic behind the inspector's controls through plain calls, with no window.
 * Number and colour tests compare a value with its text; the pane tests keep sizes in a PaneSizes
 * store, which is how a size outlives the layout that set it. The wheel test turns pixels in a
 * square pad into a point within the unit circle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "controls/color_swatch.h"
#include "controls/compact_value.h"
#include "controls/pane_layout.h"
#include "controls/wheel_pad.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

// The whole text must be a number, apart from spaces at its ends, with a comma or a point for the
// decimals. Exponents are refused, and so are 400 nines, which are too large for a double.
TEST(CompactValueTest, AcceptsOnlyWholeFiniteDecimals) {
  const std::vector<std::pair<std::string, std::optional<double>>> cases{
      {"12,5", 12.5},
      {" 7 ", 7},
      {"-3", -3},
      {"+.5", 0.5},
      {"5.", 5},
      {"0012", 12},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"Infinity", std::nullopt},
      {"1e999", std::nullopt},
      {"1e3", std::nullopt},
      {"12abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1,2,3", std::nullopt},
      {"1 2", std::nullopt},
      {std::string(400, '9'), std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parseDecimalInput(text), expected) << text;
  }
}

// Halves go away from zero, so -12.5 gives -13, and -0.4 gives 0 without a minus sign.
TEST(CompactValueTest, ShowsWholeNumbersRoundedAwayFromZero) {
  const std::vector<std::pair<double, std::string>> cases{
      {12.5, "13"}, {-12.5, "-13"}, {2.4, "2"}, {-0.4, "0"}, {1920, "1920"}};
  for (const auto& [value, shown] : cases) EXPECT_EQ(formatWholeNumber(value), shown) << value;
}

// The top byte is the opacity: 0xCC is 204 of 255, shown as 80%, and 0x0A is 10 of 255, 3.9%
// rounded to 4%. Full opacity adds no percentage.
TEST(ColorSwatchTest, LabelsNamesTheColourAndItsOpacity) {
  const auto texts = AppLocalizations::forLocale("en");
  const std::vector<std::pair<std::optional<ArgbColor>, std::string>> cases{
      {std::nullopt, texts.none()}, {0xFFFF4D6D, "#FF4D6D"},    {0xCC000000, "#000000 80%"},
      {0x99FFFFFF, "#FFFFFF 60%"},  {0x0A0B0C0D, "#0B0C0D 4%"}, {0x00000001, "#000001 0%"},
  };
  for (const auto& [color, label] : cases) EXPECT_EQ(colorSwatchLabel(color, texts), label);
}

// The limit is 60% of the window's width for the library and of its height for the timeline, held
// between the pane's own bounds: 1100 gives 660, 2000 would give 1200 but stops at 720, and 300
// would give 180 but rises to 220.
TEST(PaneLayoutTest, TheWindowLimitsThePaneButNeverBelowItsMinimum) {
  PaneSizes sizes;
  struct Case {
    PaneDefinition definition;
    double width;
    double height;
    double max;
  };
  const std::vector<Case> cases{
      {panes::editorLibrary, 1100, 800, 660},  {panes::editorLibrary, 300, 800, 220},
      {panes::editorLibrary, 2000, 800, 720},  {panes::editorTimeline, 300, 1000, 600},
      {panes::editorTimeline, 3000, 200, 160},
  };
  for (const auto& c : cases) {
    PaneLayout layout(c.definition, sizes);
    EXPECT_EQ(layout.effectiveMax(c.width, c.height), c.max) << c.definition.id << " " << c.width;
  }
  PaneLayout library(panes::editorLibrary, sizes);
  EXPECT_EQ(library.shown(1100, 800), 520);
  EXPECT_EQ(library.shown(300, 800), 220);
}

TEST(PaneLayoutTest, DraggingGrowsThePaneAwayFromItsContent) {
  struct Case {
    PaneDefinition definition;
    double movement;
    double size;
  };
  const std::vector<Case> cases{
      {panes::editorLibrary, 30, 550},       // right edge dragged right: wider
      {panes::editorProperties, 30, 310},    // left edge dragged right: narrower
      {panes::editorTimeline, -40, 320},     // top edge dragged up: taller
      {panes::editorLibrary, 1000, 720},     // up to the maximum
      {panes::editorProperties, 1000, 280},  // down to the minimum
      {panes::editorLibrary, std::numeric_limits<double>::quiet_NaN(), 520},
  };
  for (const auto& c : cases) {
    PaneSizes sizes;
    PaneLayout layout(c.definition, sizes);
    layout.drag(c.movement, 2000, 2000);
    EXPECT_EQ(layout.shown(2000, 2000), c.size) << c.definition.id << " " << c.movement;
    ASSERT_NE(sizes.find(c.definition.id), nullptr);
    // The store holds the clamped size, and a NaN movement leaves the pane at 520.
    EXPECT_EQ(*sizes.find(c.definition.id), c.size);
  }
}

TEST(PaneLayoutTest, ResetForgetsAndNewPanesTakeTheRememberedSize) {
  PaneSizes sizes;
  {
    PaneLayout reel(panes::clippingReel, sizes);
    reel.drag(-300, 2000, 1000);
    EXPECT_EQ(reel.shown(2000, 1000), 740);
  }
  // Reopened in a smaller window: remembered, clamped anew.
  PaneLayout reopened(panes::clippingReel, sizes);
  EXPECT_EQ(reopened.shown(1000, 1000), 600);
  // The narrow window limited what was shown, not what is remembered, so 740 returns with the
  // room.
  EXPECT_EQ(reopened.shown(2000, 1000), 740);

  PaneLayout timeline(panes::editorTimeline, sizes);
  timeline.drag(-100, 2000, 2000);
  timeline.reset();
  EXPECT_EQ(timeline.shown(2000, 2000), 280);
  EXPECT_EQ(sizes.find("editor.timeline"), nullptr);
  EXPECT_EQ(PaneLayout(panes::editorTimeline, sizes).shown(2000, 2000), 280);
}

TEST(WheelPadTest, PointsBeyondTheRimStayOnItInTheSameDirection) {
  struct Case {
    double px;
    double py;
    double x;
    double y;
  };
  const double d = 1 / std::sqrt(2.0);
  const std::vector<Case> cases{
      {42, 42, 0, 0},  {84, 42, 1, 0}, {42, 0, 0, 1},    {63, 63, 0.5, -0.5},
      {400, 42, 1, 0}, {0, 0, -d, d},  {42, -500, 0, 1},
  };
  for (const auto& c : cases) {
    // In a pad 84 wide the centre is 42,42 and y grows upwards: 63,63 gives 21/42 = 0.5 and -0.5.
    // The corner 0,0 gives -1,1, which is longer than 1 and is scaled back to the rim.
    const auto point = wheelPadPoint(c.px, c.py, 84);
    EXPECT_NEAR(point.x, c.x, 1e-12) << c.px << "," << c.py;
    EXPECT_NEAR(point.y, c.y, 1e-12) << c.px << "," << c.py;
  }
}

}  // namespace
}  // namespace tandrel
