// The face-following planners on synthetic tracks: the single camera, the
// path simplification, the split screen and its ranges.
#include "fx/reframe_planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fx/face_track.h"
#include "fx/pan_keys.h"

namespace tandrel {
namespace {

// A 1920x1080 source in a 9:16 output: the crop is 81/256 of the width.
constexpr double kPortrait = 9.0 / 16.0;
constexpr double kCropWidth = 0.31640625;

FaceBox face(double cx, double cy, double w, double h, double score = 0.9) {
  return {cx - w / 2, cy - h / 2, w, h, score};
}

// Samples every `step` ms over [start, end] with the faces the function
// gives at each time.
FaceTrackData track(int64_t start, int64_t end, int64_t step,
                    const std::function<std::vector<FaceBox>(int64_t)>& facesAt, int width = 1920,
                    int height = 1080) {
  FaceTrackData data;
  data.width = width;
  data.height = height;
  data.startMs = start;
  data.endMs = end;
  data.fps = 1000.0 / double(step);
  std::vector<FaceTrackSample> samples;
  for (int64_t t = start; t <= end; t += step) samples.push_back({t, facesAt(t)});
  data.samples = std::move(samples);
  return data;
}

double keyOf(double centre) { return std::round(cropPosition(centre, kCropWidth) * 10000) / 10000; }

std::string text(const std::vector<CropKeyframe>& keys) {
  std::string out;
  for (const auto& k : keys)
    out += "(" + std::to_string(k.time) + ", " + std::to_string(k.x) + ") ";
  return out;
}

void expectPath(const std::vector<CropKeyframe>& actual, const std::vector<CropKeyframe>& expected,
                double tolerance = 1e-9) {
  SCOPED_TRACE(text(actual));
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].time, expected[i].time) << i;
    EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << i;
  }
}

// Whether the path holds two keys 1 ms apart (a cut).
bool hasCut(const std::vector<CropKeyframe>& keys) {
  for (size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].time - keys[i - 1].time == 1) return true;
  }
  return false;
}

double sampleValue(const std::vector<CropKeyframe>& keys, int64_t t) {
  return sampleCropKeyframes(SharedList<CropKeyframe>(keys), t);
}

const FaceBox kLeft = face(0.3, 0.29, 0.1, 0.18);
const FaceBox kRight = face(0.8, 0.29, 0.1, 0.18);

TEST(PlanAutoReframe, Cases) {
  const AutoReframeParams params;
  const double pLeft = keyOf(0.3);
  const double pRight = keyOf(0.8);
  EXPECT_NEAR(pLeft, 0.2074, 1e-12);
  EXPECT_NEAR(pRight, 0.9389, 1e-12);
  const auto still = [](const FaceBox& f) {
    return [f](int64_t) { return std::vector<FaceBox>{f}; };
  };
  struct Case {
    std::string name;
    FaceTrackData data;
    int64_t start;
    int64_t end;
    std::vector<CropKeyframe> expected;
  };
  const std::vector<Case> cases = {
      {"source not wider than the output",
       track(0, 3000, 100, still(kLeft), 1080, 1920),
       0,
       3000,
       {{0, 0.5}}},
      {"no sample in the span", track(0, 3000, 100, still(kLeft)), 5000, 9000, {{0, 0.5}}},
      {"faces scoring below 0.6 or shorter than 0.05",
       track(0, 3000, 100,
             [](int64_t t) {
               return std::vector<FaceBox>{t % 200 == 0 ? face(0.2, 0.3, 0.1, 0.18, 0.59)
                                                        : face(0.2, 0.3, 0.03, 0.049)};
             }),
       0,
       3000,
       {{0, 0.5}}},
      {"one still face", track(0, 3000, 100, still(kLeft)), 0, 3000, {{0, pLeft}}},
      {"a face at the very left edge",
       track(0, 3000, 100, still(face(0.05, 0.3, 0.1, 0.18))),
       0,
       3000,
       {{0, 0}}},
      {"a face at the very right edge",
       track(0, 3000, 100, still(face(0.96, 0.3, 0.08, 0.18))),
       0,
       3000,
       {{0, 1}}},
      // Lost from 1100 with the other face in view: the switch is due at
      // 1700 and cuts between the last sample with the subject and the first
      // without it.
      {"the subject walks out",
       track(
           0, 3000, 100,
           [](int64_t t) {
             return t <= 1000 ? std::vector<FaceBox>{kLeft, kRight} : std::vector<FaceBox>{kRight};
           }),
       0,
       3000,
       {{0, pLeft}, {1050, pLeft}, {1051, pRight}, {3000, pRight}}},
      // 1.4 times larger from 1000 for 1200 ms: a cut halfway between 900
      // and 1000.
      {"a clearly larger face",
       track(0, 3000, 100,
             [](int64_t t) {
               return t < 1000 ? std::vector<FaceBox>{kLeft}
                               : std::vector<FaceBox>{kLeft, face(0.8, 0.3, 0.2, 0.36)};
             }),
       0,
       3000,
       {{0, pLeft}, {950, pLeft}, {951, pRight}, {3000, pRight}}},
      // It shrinks back at 1500: the hold starts again at 1600.
      {"a larger face that shrinks for one sample",
       track(0, 4000, 100,
             [](int64_t t) {
               if (t < 1000) return std::vector<FaceBox>{kLeft};
               const double size = t == 1500 ? 0.1 : 0.2;
               return std::vector<FaceBox>{kLeft, face(0.8, 0.3, size, size * 1.8)};
             }),
       0,
       4000,
       {{0, pLeft}, {1550, pLeft}, {1551, pRight}, {4000, pRight}}},
      // The area grows four times between 900 and 1000 (a new shot): a cut
      // at the midpoint and the new position without smoothing.
      {"a size jump",
       track(0, 3000, 100,
             [](int64_t t) {
               return std::vector<FaceBox>{t < 1000 ? kLeft : face(0.38, 0.29, 0.2, 0.36)};
             }),
       0,
       3000,
       {{0, pLeft}, {950, pLeft}, {951, keyOf(0.38)}, {3000, keyOf(0.38)}}},
      // Samples from 1000 to 2000 in a span 500..2500: copies at both ends.
      {"end copies",
       track(1000, 2000, 100,
             [](int64_t t) {
               return std::vector<FaceBox>{t < 1500 ? kLeft : face(0.38, 0.29, 0.2, 0.36)};
             }),
       500,
       2500,
       {{0, pLeft}, {950, pLeft}, {951, keyOf(0.38)}, {2000, keyOf(0.38)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectPath(planAutoReframe(params, c.start, c.end, c.data, kPortrait), c.expected);
  }
}

TEST(PlanAutoReframe, PansToALargerFaceWhenAskedAndRecentresWhenNobodyIsSeen) {
  AutoReframeParams params;
  params.panBetweenFaces = true;
  const auto larger = track(0, 5000, 100, [](int64_t t) {
    return t < 1000 ? std::vector<FaceBox>{kLeft}
                    : std::vector<FaceBox>{kLeft, face(0.8, 0.3, 0.2, 0.36)};
  });
  const auto panned = planAutoReframe(params, 0, 5000, larger, kPortrait);
  SCOPED_TRACE(text(panned));
  EXPECT_FALSE(hasCut(panned));
  EXPECT_NEAR(panned.front().x, keyOf(0.3), 1e-12);
  // The switch is due at 2200; from there the 350 ms smoothing closes in.
  EXPECT_NEAR(sampleValue(panned, 2100), keyOf(0.3), 0.01);
  EXPECT_GT(sampleValue(panned, 2300), keyOf(0.3) + 0.1);
  EXPECT_NEAR(panned.back().x, keyOf(0.8), 0.001);
  EXPECT_EQ(panned.back().time, 5000);

  // Seen until 1000, held until 2500, then back to the centre with the
  // 900 ms time constant.
  const auto gone = track(0, 5000, 100, [](int64_t t) {
    return t <= 1000 ? std::vector<FaceBox>{kLeft} : std::vector<FaceBox>{};
  });
  const auto recentred = planAutoReframe(AutoReframeParams{}, 0, 5000, gone, kPortrait);
  SCOPED_TRACE(text(recentred));
  EXPECT_NEAR(sampleValue(recentred, 2500), keyOf(0.3), 0.01);
  const double centre = 0.5 - 0.2 * std::exp(-2500.0 / 900.0);
  EXPECT_NEAR(recentred.back().x, cropPosition(centre, kCropWidth), 0.001);
  for (const auto& k : recentred) {
    EXPECT_GE(k.x, 0);
    EXPECT_LE(k.x, 1);
  }
}

TEST(PlanAutoReframe, GuardsDegenerateInput) {
  const AutoReframeParams params;
  // Two samples at one time, a zero-area face, a zero-height source.
  FaceTrackData data = track(0, 0, 100, [](int64_t) {
    return std::vector<FaceBox>{face(0.3, 0.3, 0, 0.2), kLeft};
  });
  data.samples = std::vector<FaceTrackSample>{data.samples[0], data.samples[0]};
  const auto keys = planAutoReframe(params, 0, 0, data, kPortrait);
  ASSERT_FALSE(keys.empty());
  for (const auto& k : keys) EXPECT_FALSE(std::isnan(k.x));
  data.height = 0;  // 16:9 assumed
  EXPECT_EQ(planAutoReframe(params, 0, 0, data, kPortrait).front().time, 0);
  EXPECT_EQ(planAutoReframe(params, 0, 1000, data, std::nan("")),
            (std::vector<CropKeyframe>{{0, 0.5}}));
}

TEST(SimplifyCropKeyframes, Cases) {
  AutoReframeParams params;
  struct Case {
    std::string name;
    std::vector<CropKeyframe> keys;
    int maxKeyframes;
    std::vector<CropKeyframe> expected;
  };
  const std::vector<Case> cases = {
      {"two keys stay", {{0, 0.1}, {500, 0.9}}, 48, {{0, 0.1}, {500, 0.9}}},
      {"inside the band of the first value",
       {{100, 0.5}, {200, 0.503}, {300, 0.498}},
       48,
       {{0, 0.5}}},
      {"a deviation above the tolerance stays",
       {{0, 0}, {100, 0.0105}, {200, 0.01}},
       48,
       {{0, 0}, {100, 0.0105}, {200, 0.01}}},
      // At most 2 keys: 0.004 keeps the middle key, 0.006 does not.
      {"the tolerance grows until the limit holds",
       {{0, 0}, {100, 0.0105}, {200, 0.01}},
       2,
       {{0, 0}, {200, 0.01}}},
      {"a limit below 2 counts as 2", {{0, 0}, {100, 0.6}, {200, 0.9}}, 0, {{0, 0}, {200, 0.9}}},
      // Flattened until two keys remain, by then inside the band: one key.
      {"a path flattened into the band", {{0, 0}, {100, 0.5}, {200, 0.2}}, 2, {{0, 0}}},
      {"keys at one time", {{0, 0}, {0, 1}, {0, 0.5}}, 48, {{0, 0}, {0, 1}, {0, 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params.maxKeyframes = c.maxKeyframes;
    expectPath(simplifyCropKeyframes(c.keys, params), c.expected);
  }

  // A long busy path ends with at most 48 keys, its first and last kept.
  std::vector<CropKeyframe> busy;
  for (int i = 0; i <= 10800; ++i) {
    const double ramp = i < 5400 ? i / 5400.0 : (10800 - i) / 5400.0;
    busy.push_back({int64_t{i} * 333, 0.05 + 0.8 * ramp + 0.02 * std::sin(i * 0.37)});
  }
  const auto simplified = simplifyCropKeyframes(busy, AutoReframeParams{});
  EXPECT_LE(simplified.size(), 48U);
  EXPECT_GE(simplified.size(), 3U);
  EXPECT_EQ(simplified.front(), busy.front());
  EXPECT_EQ(simplified.back(), busy.back());
}

TEST(SplitRanges, Cases) {
  const auto every100 = [](size_t n) {
    std::vector<int64_t> times;
    for (size_t i = 0; i < n; ++i) times.push_back(int64_t(i) * 100);
    return times;
  };
  const auto runs = [](std::vector<std::pair<bool, size_t>> parts) {
    std::vector<bool> out;
    for (auto [value, count] : parts) out.insert(out.end(), count, value);
    return out;
  };
  struct Case {
    std::string name;
    std::vector<bool> paired;
    std::vector<std::pair<int64_t, int64_t>> expected;
  };
  const std::vector<Case> cases = {
      {"nobody paired", runs({{false, 40}}), {}},
      {"paired throughout", runs({{true, 40}}), {{0, 6000}}},
      {"a short pair inside a single stretch is absorbed",
       runs({{false, 20}, {true, 5}, {false, 15}}),
       {}},
      {"a one-sample gap is bridged", runs({{true, 20}, {false, 1}, {true, 19}}), {{0, 6000}}},
      {"boundaries lie halfway between samples", runs({{false, 20}, {true, 20}}), {{1950, 6000}}},
      // The 300 ms gap goes first and joins the 600 ms pair to the long one.
      {"the shortest run goes first",
       runs({{false, 20}, {true, 6}, {false, 3}, {true, 11}}),
       {{1950, 6000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(splitRanges(every100(c.paired.size()), c.paired, 6000), c.expected);
  }
  EXPECT_TRUE(splitRanges({}, {}, 1000).empty());
  // Samples at one time: covers of 0 are absorbed, the loop still ends.
  EXPECT_EQ(splitRanges({0, 0, 0}, {true, false, true}, 0),
            (std::vector<std::pair<int64_t, int64_t>>{{0, 0}}));
}

// Two people, left and right, in every sample.
std::vector<FaceBox> couple(double h = 0.1) {
  return {face(0.25, 0.4, h * 0.56, h), face(0.75, 0.5, h * 0.56, h)};
}

TEST(PlanSplitScreen, Cases) {
  const AutoReframeParams params;
  const double panel = 1080.0 / 960.0;
  const auto plan = [&](const FaceTrackData& data, const AutoReframeParams& p = {}) {
    return planSplitScreen(p, 0, 3000, panel, data);
  };
  EXPECT_FALSE(plan(track(0, 3000, 100, [](int64_t) { return std::vector<FaceBox>{kLeft}; })));
  EXPECT_FALSE(plan(track(0, 3000, 100, [](int64_t) {
    return std::vector<FaceBox>{face(0.3, 0.3, 0.1, 0.2), face(0.7, 0.3, 0.05, 0.11)};
  })));
  EXPECT_FALSE(plan(track(4000, 5000, 100, [](int64_t) { return couple(); })));
  // Two people only for 400 ms inside a single stretch: no split.
  EXPECT_FALSE(plan(track(0, 3000, 100, [](int64_t t) {
    return t >= 1000 && t < 1400 ? couple() : std::vector<FaceBox>{kLeft};
  })));

  // Tiny faces: the lowest height fraction; the face centre 42 % down.
  const auto tiny = plan(track(0, 3000, 100, [](int64_t) { return couple(0.1); }));
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->ranges, (SharedList<std::pair<int64_t, int64_t>>{{0, 3000}}));
  EXPECT_DOUBLE_EQ(tiny->top.height, 0.4);
  EXPECT_NEAR(tiny->top.y, (0.4 - 0.42 * 0.4) / 0.6, 1e-12);
  EXPECT_NEAR(tiny->bottom.y, (0.5 - 0.42 * 0.4) / 0.6, 1e-12);
  // Panel crop width: panel aspect x 0.4 / (16/9); positions unrounded.
  const double g = panel * 0.4 / (16.0 / 9.0);
  ASSERT_EQ(tiny->top.keyframes.size(), 1U);
  EXPECT_NEAR(tiny->top.keyframes[0].x, cropPosition(0.25, g), 1e-12);
  EXPECT_NEAR(tiny->bottom.keyframes[0].x, cropPosition(0.75, g), 1e-12);

  // Faces half the source high fill the panel.
  const auto large = plan(track(0, 3000, 100, [](int64_t) {
    return std::vector<FaceBox>{face(0.2, 0.5, 0.28, 0.5), face(0.8, 0.5, 0.28, 0.5)};
  }));
  ASSERT_TRUE(large);
  EXPECT_DOUBLE_EQ(large->top.height, 1);
  EXPECT_DOUBLE_EQ(large->top.y, 0.5);

  // Paired from 1500 on: the range starts halfway between samples, the
  // panels hold their first position before it.
  const auto late = plan(track(
      0, 3000, 100, [](int64_t t) { return t < 1500 ? std::vector<FaceBox>{kLeft} : couple(); }));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->ranges, (SharedList<std::pair<int64_t, int64_t>>{{1450, 3000}}));
  EXPECT_EQ(late->top.keyframes[0].time, 0);
}

TEST(PlanSplitScreen, CutsOnJumpsAndPansWhenAsked) {
  // The left person steps 0.15 to the right at 1500; at 2500 the right one
  // comes closer (2.56 times the area) and a little to the left.
  const auto data = track(0, 4000, 100, [](int64_t t) {
    const double left = t < 1500 ? 0.2 : 0.35;
    const double h = t < 2500 ? 0.1 : 0.16;
    const double right = t < 2500 ? 0.8 : 0.72;
    return std::vector<FaceBox>{face(left, 0.4, 0.056, 0.1), face(right, 0.5, h * 0.56, h)};
  });
  const double panel = 1080.0 / 960.0;
  AutoReframeParams params;
  const auto cut = planSplitScreen(params, 0, 4000, panel, data);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(hasCut(cut->top.keyframes.toVector()));
  params.panBetweenFaces = true;
  const auto panned = planSplitScreen(params, 0, 4000, panel, data);
  ASSERT_TRUE(panned);
  EXPECT_FALSE(hasCut(panned->top.keyframes.toVector()));
  // A size change above 1.6 times still cuts.
  EXPECT_TRUE(hasCut(panned->bottom.keyframes.toVector()));
}

TEST(ShiftCropKeyframes, MovesEveryTime) {
  EXPECT_EQ(shiftCropKeyframes({{0, 0.2}, {500, 0.4}}, 5000),
            (std::vector<CropKeyframe>{{5000, 0.2}, {5500, 0.4}}));
  SplitScreenLayout layout;
  layout.ranges = {{0, 1000}};
  layout.top.keyframes = {{0, 0.3}};
  layout.bottom.keyframes = {{10, 0.6}, {20, 0.7}};
  const SplitScreenLayout moved = shiftedBy(layout, 5000);
  EXPECT_EQ(moved.ranges, (SharedList<std::pair<int64_t, int64_t>>{{5000, 6000}}));
  EXPECT_EQ(moved.top.keyframes, (SharedList<CropKeyframe>{{5000, 0.3}}));
  EXPECT_EQ(moved.bottom.keyframes, (SharedList<CropKeyframe>{{5010, 0.6}, {5020, 0.7}}));
  EXPECT_EQ(moved.top.height, layout.top.height);
}

}  // namespace
}  // namespace tandrel
