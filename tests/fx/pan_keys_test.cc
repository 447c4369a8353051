/*
 * Checks how a crop path of timed keys becomes a horizontal position, and how that position places
 * a split panel's crop in the source. sampleCropKeyframes gives the raw value between two keys,
 * and panPositionAt gives it limited to 0..1; without keys both give the middle, 0.5. cropRectAt
 * follows a panel's own path and returns fractions of the source picture. Split ranges are tested
 * apart from these, as plain time spans.
 */
#include "fx/pan_keys.h"
#include "fx/pan_position.h"

#include <gtest/gtest.h>

#include "timeline/reframe_settings.h"

namespace tandrel {
namespace {

TEST(PanPositionAt, InterpolatesAndClampsTheCropPath) {
  ReframeSettings reframe;
  EXPECT_EQ(panPositionAt(reframe, 1000), 0.5);
  // The last key lies outside 0..1 on purpose. The limit applies after interpolation: 2250 gives
  // 0.6 + 0.8 / 4 = 0.8, where limiting the key to 1 first would give 0.7.
  reframe.keyframes = std::vector<CropKeyframe>{{1000, 0.2}, {2000, 0.6}, {3000, 1.4}};
  struct Case {
    int64_t t;
    double x;
  };
  for (const Case& c : std::vector<Case>{{0, 0.2},
                                         {1000, 0.2},
                                         {1500, 0.4},
                                         {2000, 0.6},
                                         {2250, 0.8},
                                         {2500, 1.0},
                                         {9000, 1.0}}) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(panPositionAt(reframe, c.t), c.x, 1e-12);
  }
  EXPECT_NEAR(sampleCropKeyframes(reframe.keyframes, 9000), 1.4, 1e-12);
}

TEST(SampleCropKeyframes, InterpolatesBetweenKeysAndHoldsAtTheEnds) {
  const SharedList<CropKeyframe> keys{{0, 0.2}, {1000, 0.8}};
  const std::pair<int64_t, double> cases[] = {{-100, 0.2}, {500, 0.5}, {1000, 0.8}, {5000, 0.8}};
  for (const auto& [t, x] : cases) EXPECT_NEAR(sampleCropKeyframes(keys, t), x, 1e-12) << t;
  EXPECT_EQ(sampleCropKeyframes({}, 300), 0.5);
  // Two keys at 1000: the first of them at 1000, the later one from there on.
  const SharedList<CropKeyframe> jump{{0, 0}, {1000, 0.4}, {1000, 1}, {2000, 0}};
  EXPECT_NEAR(sampleCropKeyframes(jump, 1000), 0.4, 1e-12);
  // Halfway from the later key's 1 to 0; from the earlier key's 0.4 it would be 0.2.
  EXPECT_NEAR(sampleCropKeyframes(jump, 1500), 0.5, 1e-12);
}

TEST(SplitPanelCrop, IsThePanelsHeightAtItsAspectPlacedByItsPath) {
  SplitPanel panel{.height = 0.5, .y = 0.25, .keyframes = {{0, 0}, {1000, 1}}};
  const double source = 16.0 / 9;
  const double panelAspect = 1080.0 / 960;
  // The panel's y shares out the height left over by the crop and isn't its centre: 0.25 * (1 -
  // 0.5) = 0.125. The path's x does the same across, so 0 touches the left edge and 1 the right.
  const SourceRect start = cropRectAt(panel, 0, panelAspect, source);
  const double w = 1.125 * 0.5 / source;  // about 0.316
  EXPECT_NEAR(start.left, 0, 1e-12);
  EXPECT_NEAR(start.width(), w, 1e-12);
  EXPECT_NEAR(start.top, 0.125, 1e-12);
  EXPECT_NEAR(start.height(), 0.5, 1e-12);
  EXPECT_NEAR(cropRectAt(panel, 1000, panelAspect, source).right, 1, 1e-12);
  // Out-of-range values are clamped; a panel wider than the source takes
  // its whole width.
  panel.height = 2;
  panel.y = -1;
  // Height 2 counts as 1 and y -1 as 0. The width would be 1.125 / 0.5 = 2.25 of the source and is
  // cut to 1.
  const SourceRect wide = cropRectAt(panel, 500, panelAspect, 0.5);
  EXPECT_EQ(wide, (SourceRect{0, 0, 1, 1}));
}

TEST(SplitLayoutRanges, HoldTheirStartButNotTheirEnd) {
  // The end is outside its range, so 1999 is split and 2000 isn't.
  const SplitScreenLayout layout{.ranges = {{1000, 2000}, {3000, 3500}}};
  const std::pair<int64_t, bool> cases[] = {{999, false},  {1000, true}, {1999, true},
                                            {2000, false}, {3200, true}, {3500, false}};
  for (const auto& [t, split] : cases) EXPECT_EQ(isSplitAt(layout, t), split) << t;
  EXPECT_FALSE(isSplitAt(SplitScreenLayout{}, 0));
}

}  // namespace
}  // namespace tandrel
