/*
 * Checks the numbers that decide how a source picture lies on the preview canvas. The framing mode
 * is chosen first and then passed on to find the crop centre; a centre and two aspects give a crop
 * window in fractions of the source, and placing that window gives a rectangle in canvas pixels.
 * The remaining tests cover sizes, split panels, stabilisation, levels and zoom, each on plain
 * values with no widget or player. Expected values are worked out by hand, so a changed formula
 * shows up as a wrong number.
 */
#include "preview/segment_framing_steps.h"

#include <gtest/gtest.h>

#include "core/db/row_records.h"
#include "core/shared_list.h"
#include "timeline/clip_records.h"
#include "timeline/reel_segment.h"
#include "timeline/reframe_settings.h"
#include "timeline/segment_settings.h"

namespace tandrel {
namespace {

constexpr double kEps = 1e-9;

void expectPoint(CanvasPoint actual, CanvasPoint expected, const std::string& label) {
  EXPECT_NEAR(actual.x, expected.x, kEps) << label;
  EXPECT_NEAR(actual.y, expected.y, kEps) << label;
}

TEST(SegmentFramingStepsTest, CropCentreByMode) {
  ReelSegment segment;
  segment.startMs = 1000;
  segment.endMs = 3000;
  segment.cropX = 0.2;
  segment.cropY = 0.7;
  // Differs from segment in the manualCrop flag alone, so a different result between the two comes
  // from that flag.
  ReelSegment handSet = segment;
  handSet.manualCrop = true;

  // Own settings whose mode says center follow their pan keys (source times)
  // and their vertical position.
  ReframeSettings own;
  own.mode = ReframeMode::center;
  own.y = 0.3;
  own.keyframes = SharedList<CropKeyframe>{{1000, 0.2}, {3000, 0.6}};
  const SharedList<CropKeyframe> autoKeys{{0, 0.1}, {2000, 0.5}};

  // The sample time 1000 counts from the segment's start. Own keys use source time, so it becomes
  // 1000 + 1000 = 2000, half way from 0.2 to 0.6: x is 0.4. The automatic keys are read at 1000
  // itself, half way from 0.1 to 0.5: x is 0.3, with y fixed at 0.5. Without keys the automatic
  // mode gives the middle, not the segment's stored crop, and center ignores even a hand-set crop.
  struct Case {
    const char* label;
    const ReelSegment& segment;
    const ReframeSettings* reframe;
    ReframeMode reelMode;
    const SharedList<CropKeyframe>* autoKeys;
    CanvasPoint expected;
  } cases[] = {
      {"own keys", segment, &own, ReframeMode::manual, &autoKeys, {0.4, 0.3}},
      {"manual", segment, nullptr, ReframeMode::manual, &autoKeys, {0.2, 0.7}},
      {"hand-set in auto", handSet, nullptr, ReframeMode::autoFace, &autoKeys, {0.2, 0.7}},
      {"auto keys", segment, nullptr, ReframeMode::autoFaceMulti, &autoKeys, {0.3, 0.5}},
      {"auto without keys", segment, nullptr, ReframeMode::autoFace, nullptr, {0.5, 0.5}},
      {"center", handSet, nullptr, ReframeMode::center, &autoKeys, {0.5, 0.5}},
  };
  for (const auto& c : cases) {
    const ReframeMode mode = segmentFramingMode(c.reframe, c.reelMode);
    expectPoint(segmentCropCentre(c.segment, c.reframe, mode, c.autoKeys, 1000), c.expected,
                c.label);
  }
  // Own settings win over the reel's mode: center with pan keys counts as autoFace even when the
  // reel says fitBlur.
  EXPECT_EQ(segmentFramingMode(&own, ReframeMode::fitBlur), ReframeMode::autoFace);
  // The automatic path is sampled at the time given, here its first quarter.
  expectPoint(segmentCropCentre(segment, nullptr, ReframeMode::autoFace, &autoKeys, 500),
              {0.2, 0.5}, "auto at 500");
}

TEST(SegmentFramingStepsTest, CropRectanglesAndTheirPlacement) {
  // A 16:9 source in a 9:16 canvas: a window of 0.31640625 of the width.
  const SourceRect crop = cropRectForAspect(0.5, 0.5, 16.0 / 9, 9.0 / 16);
  // The window's width is (9/16) / (16/9) = 0.31640625; half of it, 0.158203125, lies on each side
  // of 0.5.
  EXPECT_NEAR(crop.left, 0.341796875, kEps);
  EXPECT_NEAR(crop.right, 0.658203125, kEps);
  EXPECT_EQ(crop.top, 0);
  EXPECT_EQ(crop.bottom, 1);
  const CanvasRect placed = cropPlacement(crop, {1080, 1920});
  // The whole source is scaled until the window is 1080 wide, which makes it about 3413.33 wide.
  // It then moves left by 0.341796875 of that, about 1166.67, so that the window starts at canvas
  // x 0.
  EXPECT_NEAR(placed.left, -0.341796875 * 1080 / 0.31640625, 1e-6);
  EXPECT_NEAR(placed.width * crop.width(), 1080, 1e-6);
  EXPECT_NEAR(placed.height, 1920, 1e-6);

  // The same aspect: the whole source exactly covers the canvas.
  EXPECT_EQ(cropRectForAspect(0.9, 0.1, 9.0 / 16, 9.0 / 16), (SourceRect{0, 0, 1, 1}));
  EXPECT_EQ(cropPlacement({0, 0, 1, 1}, {1080, 1920}), (CanvasRect{0, 0, 1080, 1920}));
  // Centres clamp: the window sits at the edge.
  EXPECT_NEAR(cropRectForAspect(2, 0.5, 16.0 / 9, 9.0 / 16).right, 1, kEps);
  EXPECT_NEAR(cropRectForAspect(-1, 0.5, 16.0 / 9, 9.0 / 16).left, 0, kEps);
}

TEST(SegmentFramingStepsTest, SourceSizeTreatsStoredZeroAsMissing) {
  MediaAsset asset;
  asset.width = 1280;
  asset.height = 720;
  EXPECT_EQ(segmentSourceSize(&asset), (CanvasSize{1280, 720}));
  EXPECT_EQ(segmentSourceSize(nullptr), (CanvasSize{1920, 1080}));
  // One unusable dimension discards both: the width of 1280 is not kept beside a default height.
  // Negative values count as missing too.
  for (int64_t zero : {0, -4}) {
    asset.height = zero;
    EXPECT_EQ(segmentSourceSize(&asset), (CanvasSize{1920, 1080})) << zero;
  }
  asset.height.reset();
  EXPECT_EQ(segmentSourceSize(&asset), (CanvasSize{1920, 1080}));
}

TEST(SegmentFramingStepsTest, ContentRectangleOfAContainedSource) {
  // 16:9 in 9:16: a band across the middle; 1:3 in 9:16: a column.
  const SourceRect wide = fitContentRect(16.0 / 9, 9.0 / 16);
  const double band = (9.0 / 16) / (16.0 / 9);
  // The band is 0.31640625 of the canvas height, which leaves 0.341796875 above it and as much
  // below.
  EXPECT_NEAR(wide.top, (1 - band) / 2, kEps);
  EXPECT_NEAR(wide.height(), band, kEps);
  EXPECT_EQ(wide.left, 0);
  const SourceRect tall = fitContentRect(1.0 / 3, 9.0 / 16);
  EXPECT_NEAR(tall.width(), (1.0 / 3) / (9.0 / 16), kEps);
  // Left and right adding up to 1 means that the column is centred.
  EXPECT_NEAR(tall.left + tall.right, 1, kEps);
}

TEST(SegmentFramingStepsTest, SplitPanelHeights) {
  const auto full = splitPanelSizes({1080, 1920}, 1080, 1920);
  EXPECT_EQ(full.topOutputHeight, 960);
  EXPECT_NEAR(full.topHeight, 960, kEps);
  EXPECT_NEAR(full.bottomHeight, 960, kEps);

  // Half of 1350 is 675, but the top panel takes the even 674 and the bottom one the remaining
  // 676. The panels must add up to the full height, so a change to one rounding has to be made up
  // in the other.
  const auto odd = splitPanelSizes({1080, 1350}, 1080, 1350);
  EXPECT_EQ(odd.topOutputHeight, 674);
  EXPECT_NEAR(odd.topHeight, 674, kEps);
  EXPECT_NEAR(odd.bottomHeight, 676, kEps);
  EXPECT_NEAR(odd.bottomAspect, 1080.0 / 676, kEps);

  // The preview canvas is smaller than the output: heights scale with it.
  const auto small = splitPanelSizes({360, 450}, 1080, 1350);
  // The split is decided at output size and then scaled by 360 / 1080: 674 / 3 is about 224.67.
  // Halving the preview's own 450 would give 225 and no longer match the output.
  EXPECT_NEAR(small.topHeight, 674.0 / 3, kEps);
  EXPECT_NEAR(small.topHeight + small.bottomHeight, 450, kEps);
}

TEST(SegmentFramingStepsTest, StabilisationOffsets) {
  StabilizationData data;
  expectPoint(offsetAt(data, 100), {0, 0}, "empty path");
  // Two points share the time 200. Exactly at 200 the first of them counts, after it the last, and
  // no division by the zero gap may happen. Times outside the path hold the nearest end, and 150
  // gives the midpoint of the first two.
  data.path = SharedList<StabilizationPoint>{{100, 0.1, -0.1}, {200, 0.3, 0.1}, {200, 0.9, 0.9}};
  const std::pair<int64_t, CanvasPoint> cases[] = {
      {0, {0.1, -0.1}}, {100, {0.1, -0.1}}, {150, {0.2, 0.0}}, {200, {0.3, 0.1}}, {900, {0.9, 0.9}},
  };
  for (const auto& [t, expected] : cases)
    expectPoint(offsetAt(data, t), expected, std::to_string(t));
}

TEST(SegmentFramingStepsTest, LevelsApplyOnlyWithSixValues) {
  SegmentSettings settings;
  // Lengths 0, 5 and 7: too few and too many values are both refused, not padded or cut.
  for (std::vector<double> levels :
       {std::vector<double>{}, {0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 1, 0}}) {
    settings.levels = levels;
    EXPECT_FALSE(levelsMatrix(settings)) << levels.size();
  }
  settings.levels = SharedList<double>{0.1, 0.6, 0, 1, 0.5, 0.5};
  const auto m = levelsMatrix(settings);
  ASSERT_TRUE(m);
  // Four rows of five, the last column being an offset on the 0 to 255 scale. Red has the gain 1 /
  // (0.6 - 0.1) = 2 and the offset -0.1 * 2 * 255 = -51.
  const std::array<float, 20> expected{
      2, 0, 0,    0, -51,                 // red: [0.1, 0.6] to the full range
      0, 1, 0,    0, 0,                   // green unchanged
      0, 0, 1000, 0, -0.5f * 255 * 1000,  // blue: a range of 0 counts as 0.001
      0, 0, 0,    1, 0,
  };
  for (int i = 0; i < 20; ++i) EXPECT_NEAR((*m)[i], expected[i], 1e-3) << i;
}

TEST(SegmentFramingStepsTest, ZoomAlignment) {
  // The results fit (zx * z - 0.5) / (z - 1), clamped to 0..1. For z 2 and zx 0.6 that is 0.7; zx
  // 0.9 gives 1.3 and clamps to 1, and zy 0.1 gives -0.3 and clamps to 0. At z 1 the divisor would
  // be 0, so zooms up to 1 return the centre.
  const struct {
    double z, zx, zy;
    CanvasPoint expected;
  } cases[] = {
      {0.8, 0.9, 0.1, {0.5, 0.5}}, {1.0, 0.9, 0.1, {0.5, 0.5}}, {1.5, 0.5, 0.5, {0.5, 0.5}},
      {2.0, 0.9, 0.5, {1.0, 0.5}}, {2.0, 0.6, 0.1, {0.7, 0.0}},
  };
  for (const auto& c : cases)
    expectPoint(zoomAlignment(c.z, c.zx, c.zy), c.expected, std::to_string(c.z));
}

}  // namespace
}  // namespace tandrel
