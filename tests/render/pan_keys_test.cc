/*
 * Checks that a pan position follows straight lines between crop keyframes and stops at 1, while
 * the raw keyframe sample does not.
 */
#include "render/pan_keys.h"
#include "render/pan_position.h"

#include <gtest/gtest.h>

#include "timeline/reframe_settings.h"

namespace tandrel {
namespace {

TEST(PanPositionAt, InterpolatesAndClampsTheCropPath) {
  ReframeSettings reframe;
  EXPECT_EQ(panPositionAt(reframe, 1000), 0.5);
  reframe.keyframes = std::vector<CropKeyframe>{{1000, 0.2}, {2000, 0.6}, {3000, 1.4}};
  struct Case {
    int64_t t;
    double x;
  };
  // Between 2000 and 3000 the path climbs from 0.6 to 1.4, so 2250 gives 0.6 + 0.25 × 0.8 = 0.8
  // and 2500 already reaches 1.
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

}  // namespace
}  // namespace tandrel
