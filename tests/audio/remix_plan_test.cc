#include "audio/remix_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "audio/beat_analysis.h"
#include "audio/pcm_decode.h"
#include "audio/remix_texts.h"
#include "audio_fixtures.h"
#include "core/ffmpeg_service.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

// A plan plays from 0, exactly the target, with pieces that are not empty.
void expectPlaysExactly(const RemixPlan& plan, int64_t target) {
  ASSERT_FALSE(plan.empty());
  EXPECT_EQ(plan.front().first, 0);
  EXPECT_EQ(remixLength(plan), target);
  for (const auto& [start, end] : plan) EXPECT_LT(start, end);
}

// Beats every 500 ms over the length, all sounding alike.
BeatAnalysis evenBeats(int64_t durationMs, size_t count) {
  BeatAnalysis analysis;
  analysis.bpm = 120;
  analysis.durationMs = durationMs;
  for (size_t i = 0; i < count; ++i) {
    analysis.beatTimesMs.push_back(static_cast<int64_t>(i) * 500);
    BeatAnalysis::Profile profile{};
    profile[0] = 1;
    analysis.beatProfiles.push_back(profile);
  }
  return analysis;
}

TEST(RemixPlan, PlansOnARealClickTrack) {
  testing::TempDir dir;
  const auto samples = decodeMonoPcm(FfmpegService(testing::locatorWith()),
                                     testing::makeClickTrack(dir.path(), 120, 60).string());
  const RemixOutcome outcome = planRemixInWorker(samples, 45000);
  EXPECT_NEAR(outcome.bpm, 120, 0.5);
  const BeatAnalysis analysis = analyzeBeats(samples);
  ASSERT_EQ(beatPeriodMs(analysis), 500);
  ASSERT_EQ(analysis.durationMs, 60000);
  EXPECT_EQ(outcome.plan, planRemix(analysis, 45000));

  // Within one period of the music's length: a plain cut, or nothing to do.
  EXPECT_EQ(planRemix(analysis, 59800), (RemixPlan{{0, 59800}}));
  EXPECT_EQ(planRemix(analysis, 60300), std::nullopt);

  // Shorter: one forward jump of whole bars, the last piece cut to fit.
  const auto shorter = planRemix(analysis, 45000);
  ASSERT_TRUE(shorter.has_value());
  ASSERT_EQ(shorter->size(), 2u);
  expectPlaysExactly(*shorter, 45000);
  EXPECT_LT((*shorter)[0].second, (*shorter)[1].first);

  // Longer: a stretch repeated c times gives c + 1 pieces, c at most 8.
  for (const int64_t target : {90000, 150000}) {
    SCOPED_TRACE(target);
    const auto longer = planRemix(analysis, target);
    ASSERT_TRUE(longer.has_value());
    expectPlaysExactly(*longer, target);
    ASSERT_GE(longer->size(), 3u);
    EXPECT_LE(longer->size(), 9u);
    for (size_t i = 1; i + 1 < longer->size(); ++i) EXPECT_EQ((*longer)[i], (*longer)[1]);
    EXPECT_GT((*longer)[0].second, (*longer)[1].first);  // a jump back
  }
}

TEST(RemixPlan, NeverRepeatsAStretchNineTimes) {
  // 16 beats over 8 s: a stretch that may repeat is one bar (jump points
  // 4..11, whole bars apart), 2000 ms, adding 1880 ms per repetition.
  const BeatAnalysis analysis = evenBeats(8000, 16);
  const int64_t eightTimes = 8000 + 8 * 1880 - 120;
  const auto plan = planRemix(analysis, eightTimes);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->size(), 9u);
  expectPlaysExactly(*plan, eightTimes);
  EXPECT_EQ(planRemix(analysis, eightTimes + 1), std::nullopt);
  // Too few beats for a jump: a cut when shorter, nothing when longer.
  EXPECT_EQ(planRemix(evenBeats(8000, 11), 5000), (RemixPlan{{0, 5000}}));
  EXPECT_EQ(planRemix(evenBeats(8000, 11), 12000), std::nullopt);
}

TEST(RemixPlan, LengthsSimilarityAndTexts) {
  EXPECT_EQ(remixLength({{0, 10000}, {20000, 30000}}), 19880);
  EXPECT_EQ(remixLength({{0, 45000}}), 45000);
  EXPECT_EQ(remixLength({}), 0);

  BeatAnalysis analysis = evenBeats(3000, 6);
  analysis.beatProfiles[5] = {};
  analysis.beatProfiles[5][1] = 1;
  EXPECT_DOUBLE_EQ(beatSimilarity(analysis, 0, 1), 1);
  EXPECT_DOUBLE_EQ(beatSimilarity(analysis, 0, 2), 0.75);  // pairs 0-2 .. 3-5
  EXPECT_DOUBLE_EQ(beatSimilarity(analysis, 4, 5), 0);     // only pair 4-5
  EXPECT_DOUBLE_EQ(beatSimilarity(analysis, 6, 0), -1);

  EXPECT_EQ(remixJoinPoints({{0, 12400}, {4000, 12400}, {4000, 30000}}),
            "00:12→00:04, 00:12→00:04");
  EXPECT_EQ(remixSecondsText(45520), "45.5");
  struct Case {
    std::string text;
    std::optional<int64_t> ms;
  };
  for (const Case& c :
       {Case{"45,5", 45500}, Case{"45.5", 45500}, Case{" 3 ", 3000}, Case{"2.9", std::nullopt},
        Case{"", std::nullopt}, Case{"12s", std::nullopt}, Case{"-40", std::nullopt},
        Case{"1e300", std::nullopt}, Case{"nan", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseRemixSeconds(c.text), c.ms);
  }
}

}  // namespace
}  // namespace tandrel
