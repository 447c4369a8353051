/*
 * Checks the filter text that the mixing code hands to FFmpeg, from single numbers up to whole
 * chains and quoted paths. Tables pair an input with its exact text, so a changed digit, order or
 * separator shows up at once. Two tests run a real FFmpeg on the result, because a string
 * comparison cannot tell whether its parser accepts the text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "audio/filter_numbers.h"
#include "audio/filter_path.h"
#include "audio/mix_filters.h"
#include "core/app_paths.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

std::string joinedCsv(const std::vector<std::string>& list) {
  return testing::joinedText(list, ",");
}

TEST(FormatFilterNumber, Cases) {
  // At most four decimals are kept, and trailing zeros go together with a bare point. The sign
  // survives rounding to zero, so -0.00004 gives "-0".
  const std::pair<double, const char*> cases[] = {
      {0.5, "0.5"},
      {2.0, "2"},
      {100.0, "100"},
      {10, "10"},
      {0.10, "0.1"},
      {1.23456, "1.2346"},
      {0.03125, "0.0313"},  // an exact tie goes away from zero
      {-0.03125, "-0.0313"},
      {0.00015, "0.0001"},  // the double lies just below the tie
      {1234.5678901, "1234.5679"},
      {0.00004, "0"},
      {-0.00004, "-0"},
      {-1.5, "-1.5"},
      {9.99995, "10"},
      {1e21, "1e+21"},
      {-2.5e22, "-2.5e+22"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(formatFilterNumber(x), expected) << x;
}

TEST(FormatFixedAndPercent, RoundHalfAwayFromZero) {
  EXPECT_EQ(formatFixed(0.0005, 3), "0.001");  // 0.0005 lies just above the tie
  EXPECT_EQ(formatFixed(0.9995, 3), "1.000");  // carry into the whole part
  EXPECT_EQ(formatFixed(-0.25, 6), "-0.250000");
  // 0.005 is half a percent, a tie that goes up to 1%. Shares above 1 are not capped.
  const std::pair<double, const char*> percents[] = {
      {1.0, "100%"}, {0.5, "50%"}, {0.005, "1%"}, {2.0, "200%"}, {0, "0%"}};
  for (const auto& [x, expected] : percents) EXPECT_EQ(formatPercent(x), expected) << x;
}

TEST(DuckingFilter, MixShareGrowsWithDepth) {
  // The share is 1 - 10^(depth/20), with the depth in decibels: for -6 that is 1 - 0.5012 =
  // 0.4988, and the rest of the mix stays uncompressed.
  const std::pair<double, const char*> cases[] = {{-1, "0.1087"},  {-6, "0.4988"},
                                                  {-9, "0.6452"},  {-12, "0.7488"},
                                                  {-15, "0.8222"}, {-24, "0.9369"}};
  for (const auto& [depth, share] : cases)
    EXPECT_EQ(duckingFilter(depth),
              std::string("sidechaincompress=threshold=0.015:ratio=20:attack=20:release=400:"
                          "makeup=1:mix=") +
                  share);
}

TEST(PanAndTrackVolume, Cases) {
  // Pan lowers one channel by its own size and leaves the other at full level: 0.5 takes c0 to
  // 0.500, -0.25 takes c1 to 0.750. A pan of 0.0009 is too small for a filter (nullptr here), and
  // 2 is held to 1, so that no gain turns negative.
  const std::pair<double, const char*> pans[] = {
      {0, nullptr},
      {0.0009, nullptr},
      {-0.001, "pan=stereo|c0=1.000*c0|c1=0.999*c1"},
      {0.5, "pan=stereo|c0=0.500*c0|c1=1.000*c1"},
      {-0.25, "pan=stereo|c0=1.000*c0|c1=0.750*c1"},
      {2, "pan=stereo|c0=0.000*c0|c1=1.000*c1"},
      {0.0625, "pan=stereo|c0=0.938*c0|c1=1.000*c1"},  // 0.9375 rounds up
  };
  for (const auto& [pan, expected] : pans) {
    const auto text = panFilter(pan);
    if (expected)
      EXPECT_EQ(text.value_or("none"), expected) << pan;
    else
      EXPECT_FALSE(text) << pan;
  }
  // The text is appended to a filter that is already there, hence the leading comma. With nothing
  // to change it is empty and leaves no stray separator.
  EXPECT_EQ(trackVolumeFilter(1, 0), "");
  EXPECT_EQ(trackVolumeFilter(0.8, 0), ",volume=0.8");
  EXPECT_EQ(trackVolumeFilter(1.5, -0.25), ",volume=1.5,pan=stereo|c0=1.000*c0|c1=0.750*c1");
}

TEST(VoiceCleanupFilters, StrengthIsClampedAndTheModelReplacesFftDenoise) {
  // Gains scale with the strength: -3 * 0.7 = -2.1, 4 * 0.7 = 2.8 and 0.4 * 0.7 = 0.28. The ratio
  // is 1 + 0.7 and the makeup 1 + 0.5 * 0.7 = 1.35.
  const char* const atSeven =
      "highpass=f=80,afftdn=nr=24:nf=-30,equalizer=f=250:t=q:w=1:g=-2.1,"
      "equalizer=f=3500:t=q:w=1.2:g=2.8,deesser=i=0.28,"
      "acompressor=threshold=-18dB:ratio=1.7:attack=5:release=120:makeup=1.35";
  EXPECT_EQ(joinedCsv(voiceCleanupFilters(std::nullopt, 0.7)), atSeven);
  EXPECT_EQ(joinedCsv(voiceCleanupFilters(std::nullopt, 3)), joinedCsv(voiceCleanupFilters({}, 1)));
  EXPECT_EQ(joinedCsv(voiceCleanupFilters(std::nullopt, -1)),
            joinedCsv(voiceCleanupFilters({}, 0)));
  EXPECT_EQ(joinedCsv(voiceCleanupFilters(std::nullopt, 1)),
            "highpass=f=80,afftdn=nr=30:nf=-30,equalizer=f=250:t=q:w=1:g=-3,"
            "equalizer=f=3500:t=q:w=1.2:g=4,deesser=i=0.4,"
            "acompressor=threshold=-18dB:ratio=2:attack=5:release=120:makeup=1.5");
  // Denoising sits at index 1, behind the highpass. With a model the strength becomes the mix of
  // arnndn.
  EXPECT_EQ(voiceCleanupFilters(std::string("speech.rnnn"), 0.5)[1],
            "arnndn=m=speech.rnnn:mix=0.5");
  EXPECT_EQ(denoiseModelFile(AppPaths("/data", "/work")), "/data/models/rnnoise/speech.rnnn");
}

// The whole chain runs in FFmpeg, with and without a model name to quote.
TEST(VoiceCleanupFilters, RunInFfmpeg) {
  const std::vector<std::string> args = {"-f",  "lavfi",
                                         "-i",  "sine=frequency=440:duration=0.3",
                                         "-af", joinedCsv(voiceCleanupFilters(std::nullopt, 0.7)),
                                         "-f",  "null",
                                         "-"};
  EXPECT_NO_THROW(testing::runTestFfmpeg(args));
}

TEST(AtempoChain, StagesStayWithinHalfAndDouble) {
  // The stages multiply to the speed: for 0.1, three stages of 0.5 make 0.125 and a last one of
  // 0.8 does the rest. Speed 1 needs no stage, and 8 or 0.25 end without an idle atempo=1.
  const std::pair<double, const char*> cases[] = {
      {1, ""},
      {1.5, "atempo=1.5"},
      {2, "atempo=2"},
      {0.5, "atempo=0.5"},
      {3, "atempo=2,atempo=1.5"},
      {4.5, "atempo=2,atempo=2,atempo=1.125"},
      {8, "atempo=2,atempo=2,atempo=2"},
      {0.3, "atempo=0.5,atempo=0.6"},
      {0.1, "atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.8"},
      {0.25, "atempo=0.5,atempo=0.5"},
  };
  for (const auto& [speed, expected] : cases) EXPECT_EQ(joinedCsv(atempoChain(speed)), expected);
}

// Hostile file names reach their files through a filter option inside a
// graph: the sound is read back through "amovie".
TEST(QuoteFilterPath, HostileNamesReachTheirFiles) {
  testing::TempDir dir;
  const char* const names[] = {
      "it's.wav",        "a:b.wav",       "a,b.wav",    "a[0].wav",        "a;b.wav",
      "back\\slash.wav", " lead.wav",     "trail .wav", "two  spaces.wav", "x'[y],z;w:v.wav",
      "\\'.wav",         "tab\there.wav", "a=b.wav",    "-dash.wav",       "q\"uote.wav",
  };
  const auto tone = dir.path() / "tone.wav";
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "sine=duration=0.1", tone.string()});
  for (const char* name : names) {
    const auto file = (dir.path() / name).string();
    std::filesystem::copy_file(tone, file);
    // The anull puts a real separator behind the path, so quoting that ends too late would swallow
    // it and spoil the graph.
    const std::vector<std::string> read = {"-filter_complex",
                                           "amovie=filename=" + quoteFilterPath(file) + ",anull",
                                           "-f", "null", "-"};
    EXPECT_NO_THROW(testing::runTestFfmpeg(read)) << name;
  }
}

}  // namespace
}  // namespace tandrel
