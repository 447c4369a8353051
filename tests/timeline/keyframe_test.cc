/*
 * Checks keyframes as plain data, without a controller: the easing curves, interpolation between
 * keys, baking curves into linear keys, and the JSON form. Interpolation rests on the easing
 * numbers of the first test, and the baking test in turn uses interpolation as its reference, so a
 * wrong curve shows up first in the easing test.
 */
#include <gtest/gtest.h>

#include "core/json_read.h"
#include "timeline/keyframe.h"

namespace tandrel {
namespace {

// easeIn and easeOut mirror each other, so their values at 0.5 add up to 1. A custom curve whose
// two control points have equal x and y lies on the diagonal and behaves as linear.
TEST(Easing, TransformAgainstWorkedNumbers) {
  const Easing easeIn = Easing::forPreset(EasePreset::easeIn);
  const Easing easeOut = Easing::forPreset(EasePreset::easeOut);
  const Easing easeInOut = Easing::forPreset(EasePreset::easeInOut);
  const Easing custom = Easing::custom(0.2, 0.3, 0.7, 1.2);
  struct Case {
    Easing easing;
    double p;
    double expected;
  };
  const Case cases[] = {
      {easeIn, 0.5, 0.3153568},
      {easeOut, 0.5, 0.6846432},
      {easeInOut, 0.5, 0.5},
      {easeInOut, 0.25, 0.1291619},
      {custom, 0.3, 0.4643543},
      {Easing{}, 0.37, 0.37},
      {Easing::custom(0.3, 0.3, 0.8, 0.8), 0.37, 0.37},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.easing.transform(c.p), c.expected, 1e-5) << c.p;
  // The ends are compared exactly, not within a tolerance: progress outside 0..1 is limited, so
  // neighbouring spans meet without a jump, even for a curve with a control value of 1.2.
  for (const Easing& e : {easeIn, custom}) {
    EXPECT_EQ(e.transform(0), 0);
    EXPECT_EQ(e.transform(-0.5), 0);
    EXPECT_EQ(e.transform(1), 1);
    EXPECT_EQ(e.transform(3), 1);
  }
}

TEST(Keyframes, InterpolationWithEasingAndEnds) {
  const TransformSample fallback{0.5, 1, 2, 3, 4};
  // The fallback is used when there are no keys at all; before the first and after the last key,
  // that key's own values hold.
  EXPECT_EQ(interpolateKeyframes({}, 100, fallback), fallback);
  const std::vector<Keyframe> keys = {{1000, 0, 0, 1, 1, 0, Easing::forPreset(EasePreset::easeIn)},
                                      {2000, 1, 0.5, 2, 0, 90, {}},
                                      {3000, 0.5, 0.5, 1, 1, 0, {}}};
  EXPECT_EQ(interpolateKeyframes(keys, 0, fallback), keys[0].sample());
  EXPECT_EQ(interpolateKeyframes(keys, 1000, fallback), keys[0].sample());
  EXPECT_EQ(interpolateKeyframes(keys, 2000, fallback), keys[1].sample());
  EXPECT_EQ(interpolateKeyframes(keys, 9000, fallback), keys[2].sample());
  // The key at the start of a span gives its easing. Halfway from 1000 to 2000, easeIn turns 0.5
  // into 0.3153568, so rotation is about 28.4 of 90.
  const TransformSample eased = interpolateKeyframes(keys, 1500, fallback);
  EXPECT_NEAR(eased.x, 0.3153568, 1e-5);
  EXPECT_NEAR(eased.rotation, 90 * 0.3153568, 1e-3);
  // A quarter of the way from x 1 to 0.5 is 0.875, and opacity from 0 to 1 is 0.25.
  const TransformSample linear = interpolateKeyframes(keys, 2250, fallback);
  EXPECT_DOUBLE_EQ(linear.x, 0.875);
  EXPECT_DOUBLE_EQ(linear.opacity, 0.25);
}

TEST(Keyframes, BakingAddsLinearKeysPerEasedSpan) {
  const Easing io = Easing::forPreset(EasePreset::easeInOut);
  struct Case {
    int64_t gap;
    std::size_t inserted;
  };
  // Longer spans get more keys, but not in proportion: 200 ms is cut into 4 parts and 10000 ms
  // into 24. A span of 1 ms has no whole millisecond inside it, so nothing is inserted.
  for (const auto& c : {Case{1, 0}, Case{200, 3}, Case{10000, 23}, Case{660, 9}}) {
    const KeyframeList keys =
        std::vector<Keyframe>{{0, 0, 0, 1, 1, 0, io}, {c.gap, 1, 1, 1, 1, 0, {}}};
    const KeyframeList baked = bakeKeyframeEasing(keys);
    EXPECT_EQ(baked.size(), 2 + c.inserted) << c.gap;
    for (std::size_t i = 0; i < baked.size(); ++i) {
      EXPECT_TRUE(baked[i].easing.isLinearEquivalent());
      if (i > 0) {
        // Times must rise strictly; two keys at one time would make a span of length zero.
        EXPECT_GT(baked[i].time, baked[i - 1].time);
      }
    }
    // Every baked key lies on the eased curve.
    for (const Keyframe& key : baked) {
      EXPECT_NEAR(key.x, interpolateKeyframes(keys.items(), key.time, {}).x, 1e-9);
    }
  }
  const KeyframeList linearOnly = std::vector<Keyframe>{
      {0, 0, 0, 1, 1, 0, {}}, {500, 1, 0, 1, 1, 0, Easing::custom(0.3, 0.3, 0.6, 0.6)}};
  // With no eased span there is nothing to bake, and the input list itself is shared.
  EXPECT_TRUE(bakeKeyframeEasing(linearOnly).sharesWith(linearOnly));
}

TEST(Keyframes, JsonForms) {
  struct Case {
    const char* e;
    Easing expected;
  };
  // Unknown names and arrays of the wrong length read as linear instead of failing. In the
  // four-number form, x values are limited to 0..1, and the y value 3 becomes 1.5.
  const Case cases[] = {
      {R"("io")", Easing::forPreset(EasePreset::easeInOut)},
      {R"("in")", Easing::forPreset(EasePreset::easeIn)},
      {R"("lin")", Easing{}},
      {R"("cb")", Easing{}},
      {R"("easeIn")", Easing{}},
      {"[1,2,3]", Easing{}},
      {"[2,0,-1,3]", Easing{EasePreset::custom, 1, 0, 0, 1.5}},
  };
  for (const auto& c : cases) EXPECT_EQ(easingFromJson(Json::parse(c.e)), c.expected) << c.e;

  const Keyframe read =
      keyframeFromJson(Json::parse(R"({"t":1500.7,"x":0.1,"y":0.2,"w":0.3,"e":"out"})"));
  // The fraction of "t" is dropped, and missing opacity and rotation read as 1 and 0.
  EXPECT_EQ(read, (Keyframe{1500, 0.1, 0.2, 0.3, 1, 0, Easing::forPreset(EasePreset::easeOut)}));
  EXPECT_EQ(toJson(read).dump(),
            R"({"t":1500,"x":0.1,"y":0.2,"w":0.3,"op":1.0,"rot":0.0,"e":"out"})");
  EXPECT_FALSE(toJson(Keyframe{}).contains("e"));
  // A custom curve on the diagonal is still written with its four numbers, although it plays as
  // linear; only a plain linear easing leaves out "e".
  EXPECT_EQ(toJson(Keyframe{0, 0, 0, 0, 1, 0, Easing::custom(0.5, 0.5, 0.5, 0.5)})["e"].size(), 4u);

  const Json list = Json::parse(R"([{"t":900,"x":0,"y":0,"w":1},{"t":100,"x":1,"y":1,"w":1}])");
  const KeyframeList sorted = readKeyframeList(&list);
  EXPECT_EQ(sorted[0].time, 100);
  EXPECT_EQ(sorted[1].time, 900);
  for (const char* bad : {R"([{"t":1,"x":0,"y":0}])", "[null]", R"({"t":1})"}) {
    // Parsing happens outside EXPECT_THROW: the texts are valid JSON, and the error must come from
    // the list reader.
    const Json json = Json::parse(bad);
    EXPECT_THROW(readKeyframeList(&json), JsonReadError) << bad;
  }
}

}  // namespace
}  // namespace tandrel
