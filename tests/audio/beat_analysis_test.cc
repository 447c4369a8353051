/*
 * Checks tempo and beat detection on generated click tracks, on silence and on input too short for
 * a beat. Click tracks go through FFmpeg to mono samples at the decoder's default rate, and the
 * beats found are compared with the click times computed for the same tempo. The silent cases pin
 * down the fallback of 60 bpm, and the last test covers the thinning of a beat list.
 */
#include "audio/beat_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "audio/pcm_decode.h"
#include "audio_fixtures.h"
#include "core/ffmpeg_service.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

TEST(BeatAnalysis, FindsTheTempoAndBeatsOfClickTracks) {
  testing::TempDir dir;
  const FfmpegService ffmpeg(testing::locatorWith());
  for (const double bpm : {90.0, 120.0, 150.0}) {
    SCOPED_TRACE(bpm);
    const auto samples =
        decodeMonoPcm(ffmpeg, testing::makeClickTrack(dir.path(), bpm, 60).string());
    const BeatAnalysis analysis = analyzeBeats(samples);
    EXPECT_NEAR(analysis.bpm, bpm, 0.5);
    EXPECT_EQ(analysis.durationMs, 60000);
    const auto& beats = analysis.beatTimesMs;
    // Also guards the lines below, which read the first and last beat and divide by the number of
    // gaps.
    ASSERT_GT(beats.size(), 20u);
    ASSERT_EQ(analysis.beatProfiles.size(), beats.size());
    const double spacing =
        static_cast<double>(beats.back() - beats.front()) / static_cast<double>(beats.size() - 1);
    // The average is tight enough to show one lost beat: at 120 bpm, 118 gaps of 500 ms with one
    // beat missing become 117 gaps of about 504.3 ms.
    EXPECT_NEAR(spacing, 60000 / bpm, 1.0);
    // Beats are frame starts: up to a frame (46 ms) and a half before the click.
    const auto clicks = testing::clickTimesMs(bpm, 60);
    for (const int64_t beat : beats) {
      double nearest = 1e9;
      for (const double click : clicks)
        nearest = std::min(nearest, std::abs(click - static_cast<double>(beat)));
      EXPECT_LE(nearest, 100) << "beat at " << beat;
    }
    for (const auto& profile : analysis.beatProfiles) {
      // Each profile must have unit length, so one left at zero fails too.
      const double length =
          std::sqrt(std::inner_product(profile.begin(), profile.end(), profile.begin(), 0.0));
      EXPECT_NEAR(length, 1, 1e-9);
    }
  }
}

TEST(BeatAnalysis, ShortAndSilentInput) {
  struct Case {
    const char* name;
    size_t samples;
    int64_t durationMs;
    double bpm;
    std::vector<int64_t> firstBeats;
  };
  // Durations are samples / 11025 in rounded milliseconds: 1000 samples are 90.7, so 91, and 1024
  // are 92.9, so 93. A single frame is still too little for a beat.
  const std::vector<Case> cases{
      {"less than a frame", 1000, 91, 60, {}},
      {"one frame", 1024, 93, 60, {}},
      {"one second of silence", 11025, 1000, 60, {0}},
      {"ten seconds of silence", 110250, 10000, 60, {0, 1000, 2000, 3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BeatAnalysis analysis = analyzeBeats(std::vector<float>(c.samples, 0.0f));
    EXPECT_EQ(analysis.durationMs, c.durationMs);
    EXPECT_NEAR(analysis.bpm, c.bpm, 1e-9);
    const auto& beats = analysis.beatTimesMs;
    // Compares the leading beats alone, as the ten-second case lists just four. A result that is
    // too short still fails, because the copied prefix is then shorter than the list.
    const auto count = static_cast<std::ptrdiff_t>(std::min(beats.size(), c.firstBeats.size()));
    const std::vector<int64_t> first(beats.begin(), beats.begin() + count);
    EXPECT_EQ(first, c.firstBeats);
    // An empty list would match any result above, so it needs its own check.
    if (c.firstBeats.empty()) {
      EXPECT_TRUE(beats.empty());
    }
  }
}

TEST(BeatAnalysis, EveryNthBeatStartsWithTheFirst) {
  std::vector<int64_t> grid;
  for (int64_t t = 0; t <= 10000; t += 500) grid.push_back(t);
  // Indexes 0, 4, 8 and so on up to 20, which is the beat at 10000.
  EXPECT_EQ(everyNthBeat(grid, 4), (std::vector<int64_t>{0, 2000, 4000, 6000, 8000, 10000}));
  EXPECT_EQ(everyNthBeat(grid, 1), grid);
  EXPECT_TRUE(everyNthBeat({}, 4).empty());
  // Nine seconds of silence have beats a second apart, and every fourth is kept.
  EXPECT_EQ(detectBeatTimes(std::vector<float>(size_t{11025} * 9, 0.0f), 4),
            (std::vector<int64_t>{0, 4000, 8000}));
}

}  // namespace
}  // namespace tandrel
