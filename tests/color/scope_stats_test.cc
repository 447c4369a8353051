/*
 * Checks the counting and statistics behind scopes, auto levels and photo matching on small
 * synthetic frames of three bytes per pixel. Expectations are either worked out by hand or come
 * from a second route to the same result, such as summing row-by-row analyses or mapping the bytes
 * first and measuring them afterwards. Grids are compared through counted, which lists the
 * occupied cells, so a match also proves that all other cells are zero.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "color/auto_levels.h"
#include "color/clip_pre_grade.h"
#include "color/color_math.h"
#include "color/color_stats.h"
#include "color/graded_frame.h"
#include "color/lut3d.h"
#include "color/lut_bake.h"
#include "color/scope_data.h"
#include "support/grade_fixtures.h"

namespace tandrel {
namespace scope_stats_test {

using Bytes = std::vector<uint8_t>;

Bytes solid(int pixels, uint8_t r, uint8_t g, uint8_t b) {
  Bytes bytes;
  for (int i = 0; i < pixels; ++i) bytes.insert(bytes.end(), {r, g, b});
  return bytes;
}

Bytes randomFrame(int pixels, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(static_cast<std::size_t>(pixels) * 3);
  for (auto& b : bytes) b = static_cast<uint8_t>(random() & 0xFF);
  return bytes;
}

const ColorTransform kIdentity = [](const Rgb& c) { return c; };

// The 64-bit start value sets the type of the running sum; a plain 0 would add up in int.
int64_t total(const std::vector<int32_t>& counts) {
  return std::accumulate(counts.begin(), counts.end(), int64_t{0});
}

// The non-zero cells of a grid as index → count.
std::vector<std::pair<std::size_t, int32_t>> counted(const std::vector<int32_t>& cells) {
  std::vector<std::pair<std::size_t, int32_t>> out;
  // Cells come out in ascending index order, so expected lists have to be written in that order
  // too.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] != 0) out.emplace_back(i, cells[i]);
  }
  return out;
}

TEST(ScopeData, KnownFramesFillKnownCells) {
  // All black: bin 0 only, waveform and parade row 0, vectorscope centre.
  const ScopeData black = ScopeData::analyze(solid(12, 0, 0, 0), 4, kIdentity);
  for (const auto& h : black.histograms) EXPECT_EQ(counted(h), (decltype(counted(h)){{0, 12}}));
  EXPECT_EQ(black.width, 4);
  // A cell's index is row × width + column. Twelve black pixels over four columns put three in
  // each column of row 0, at indices 0 to 3.
  EXPECT_EQ(counted(black.waveform),
            (decltype(counted(black.waveform)){{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  // Pure grey: every pixel in vectorscope cell (48, 48).
  const ScopeData grey = ScopeData::analyze(solid(10, 128, 128, 128), 5, kIdentity);
  // Grey has no colour difference and sits at 0.5 on both axes: 0.5 × 95 = 47.5 rounds to 48.
  EXPECT_EQ(counted(grey.vectorscope), (decltype(counted(grey.vectorscope)){{48 * 96 + 48, 10}}));
  EXPECT_EQ(counted(grey.histograms[1]), (decltype(counted(grey.histograms[1])){{128, 10}}));

  // A 2 × 1 frame: pure red in column 0, pure blue in column 1.
  const ScopeData pair = ScopeData::analyze(Bytes{255, 0, 0, 0, 0, 255}, 2, kIdentity);
  const int redRow = static_cast<int>(std::round(0.2126 * 99));   // 21
  const int blueRow = static_cast<int>(std::round(0.0722 * 99));  // 7
  // Blue comes first because its index is lower: 2 × 7 + 1 = 15 against 2 × 21 = 42 for red.
  EXPECT_EQ(counted(pair.waveform),
            (decltype(counted(pair.waveform)){{2 * blueRow + 1, 1}, {2 * redRow + 0, 1}}));
  // In the red parade the red pixel is at the top, index 198, and the blue pixel has no red and
  // stays in row 0 at index 1.
  EXPECT_EQ(counted(pair.parade[0]), (decltype(counted(pair.parade[0])){{1, 1}, {2 * 99 + 0, 1}}));
  EXPECT_EQ(counted(pair.parade[2]), (decltype(counted(pair.parade[2])){{0, 1}, {2 * 99 + 1, 1}}));
  // Works out the vectorscope index independently of the analysis. The divisors scale each colour
  // difference to -0.5..0.5. Red gives x = 37 and v = 0, so index 37; blue gives x = 95 and v =
  // 52, so 52 × 96 + 95 = 5087.
  const auto cell = [](double r, double g, double b) {
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const int x = static_cast<int>(std::round(((b - y) / 1.8556 + 0.5) * 95));
    const int v = static_cast<int>(std::round((0.5 - (r - y) / 1.5748) * 95));
    return static_cast<std::size_t>(v) * 96 + static_cast<std::size_t>(x);
  };
  const auto red = cell(1, 0, 0);
  const auto blue = cell(0, 0, 1);
  EXPECT_LT(red / 96, 48U);   // red towards the top
  EXPECT_GT(blue % 96, 48U);  // blue to the right
  EXPECT_EQ(counted(pair.vectorscope), (decltype(counted(pair.vectorscope)){
                                           {std::min(red, blue), 1}, {std::max(red, blue), 1}}));

  // Values beyond 0..1 and not-a-number land in the edge cells.
  const ScopeData wild = ScopeData::analyze(solid(2, 10, 10, 10), 1, [](const Rgb& c) {
    // Both input pixels have red above zero, so both are replaced: 2 has to land in bin 255, and
    // -1 and not-a-number in bin 0.
    return c.r > 0 ? Rgb{2, -1, std::nan("")} : c;
  });
  EXPECT_EQ(wild.histograms[0][255], 2);
  EXPECT_EQ(wild.histograms[1][0], 2);
  EXPECT_EQ(wild.histograms[2][0], 2);
  // A width of 0 leaves no columns to count into and is refused.
  EXPECT_THROW(ScopeData::analyze(solid(1, 0, 0, 0), 0, kIdentity), std::invalid_argument);
}

TEST(ScopeData, BandsOfALargeFrameAddUpToTheWholeCount) {
  // 240 × 428: counted in bands on several threads; a stray partial pixel
  // at the end is left out.
  Bytes frame = randomFrame(240 * 428, 7);
  frame.push_back(9);
  const auto warm = [](const Rgb& c) { return Rgb{c.r * 1.1, c.g, c.b * 0.9}; };
  const ScopeData whole = ScopeData::analyze(frame, 240, warm);
  // The extra byte must not add a count: 240 × 428 = 102720 whole pixels.
  EXPECT_EQ(total(whole.waveform), 240 * 428);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(total(whole.histograms[k]), 240 * 428);
  // The same counts as the frame analysed row by row.
  ScopeData byRows(240);
  // Histograms and the vectorscope ignore where a pixel sits, so the counts of single rows can
  // simply be added. A row is 240 × 3 = 720 bytes, and the 428 slices end just before the stray
  // byte.
  for (int row = 0; row < 428; ++row) {
    const auto part = ScopeData::analyze(
        std::span<const uint8_t>(frame).subspan(static_cast<std::size_t>(row) * 720, 720), 240,
        warm);
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < 256; ++i) byRows.histograms[k][i] += part.histograms[k][i];
    }
    for (std::size_t i = 0; i < byRows.vectorscope.size(); ++i)
      byRows.vectorscope[i] += part.vectorscope[i];
  }
  EXPECT_EQ(whole.histograms, byRows.histograms);
  EXPECT_EQ(whole.vectorscope, byRows.vectorscope);
}

TEST(ScopeData, GradedAndLegacyAnalysesUseTheirTransforms) {
  const Bytes frame = randomFrame(64, 3);
  GraphAnalysisRequest graph;
  graph.timelineGraph.nodes = {testing::gradeNode("n1", testing::brighterPrimary())};
  graph.shadows = 0.3;
  graph.pixels = frame;
  graph.width = 8;
  EXPECT_EQ(analyzeGradedFrame(graph), ScopeData::analyze(frame, 8, gradedFrameTransform(graph)));
  // Without this the comparison above would also hold for a grade that changes nothing.
  EXPECT_NE(analyzeGradedFrame(graph), ScopeData::analyze(frame, 8, kIdentity));

  LegacyAnalysisRequest legacy;
  legacy.adjustments.lift = {0, 0, 0.2};
  legacy.pixels = frame;
  legacy.width = 8;
  const ScopeData lifted = analyzeLegacyGradedFrame(legacy);
  EXPECT_NE(lifted, ScopeData::analyze(frame, 8, kIdentity));
  // A LUT text that is no .cube file: the look without the LUT.
  legacy.cubeText = "not a lut";
  // Unreadable LUT text neither throws nor drops the other adjustments.
  EXPECT_EQ(analyzeLegacyGradedFrame(legacy), lifted);
  // With the adjustments reset and the LUT text still unreadable, nothing is left to change a
  // colour.
  legacy.adjustments = {};
  EXPECT_EQ(analyzeLegacyGradedFrame(legacy), ScopeData::analyze(frame, 8, kIdentity));
}

TEST(AutoLevels, StretchesClampsAndLeavesWideRangesAlone) {
  // A range narrower than 85 steps is expected to grow to 85 around its middle: 128 - 42.5 and 128
  // + 42.5 round to 86 and 171.
  const double m = 86 / 255.0;
  const double n = 171 / 255.0;
  struct Case {
    const char* what;
    std::vector<Bytes> frames;
    // Low and high for red, then green, then blue, on a scale of 0 to 1.
    std::array<double, 6> levels;
  };
  Bytes ramp;
  for (int v = 0; v < 256; ++v) ramp.insert(ramp.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
  Bytes narrow;  // red 100..140, green all 250, blue all 2
  // Red is 40 steps wide with its middle at 120 and grows to 78..163. Green and blue lie too near
  // the ends for that, so their range is moved inside instead, to 170..255 and 0..85.
  for (int v = 100; v <= 140; ++v) narrow.insert(narrow.end(), {uint8_t(v), 250, 2});
  for (const Case& c : {
           Case{"no pixel", {}, {0, 1, 0, 1, 0, 1}},
           Case{"only a partial pixel", {Bytes{1, 2}}, {0, 1, 0, 1, 0, 1}},
           Case{"uniform mid-grey", {solid(100, 128, 128, 128)}, {m, n, m, n, m, n}},
           Case{"a full ramp over two frames", {ramp, ramp}, {0, 1, 0, 1, 0, 1}},
           Case{"narrow channels",
                {narrow},
                {78 / 255.0, 163 / 255.0, 170 / 255.0, 1, 0, 85 / 255.0}},
       }) {
    const auto levels = autoLevelsFromFrames(c.frames);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(levels[i], c.levels[i], 1e-12) << c.what << " " << i;
  }
}

TEST(ColorStats, MeansSpreadsAndQuantiles) {
  // One colour: spreads 0 and all nine quantiles within its bin (0.1 of L).
  const ColorStats grey = computeColorStats({solid(50, 119, 119, 119)});
  const Lab lab = srgbToLab({119 / 255.0, 119 / 255.0, 119 / 255.0});
  EXPECT_NEAR(grey.means[0], lab.l, 1e-9);
  for (double s : grey.spreads) EXPECT_NEAR(s, 0, 1e-6);
  // Lightness is counted in bins of 0.1, so an L of 50.03 would fall in bin 500.
  const double bin = std::floor(lab.l * 10);
  // A quantile is interpolated inside its bin. With every sample in one bin, the fraction itself
  // is the position, and the median is (bin + 0.5) / 10.
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(grey.quantiles[i],
                (bin + std::array{0.01, 0.05, 0.15, 0.3, 0.5, 0.7, 0.85, 0.95, 0.99}[i]) / 10,
                1e-9);
  }

  // 100 black (bin 0) and 100 white (bin 999) samples: the walk carries
  // its bin and count from one fraction to the next.
  Bytes halves = solid(100, 0, 0, 0);
  const Bytes white = solid(100, 255, 255, 255);
  halves.insert(halves.end(), white.begin(), white.end());
  const ColorStats split = computeColorStats({halves});
  // Of 200 samples, fraction 0.01 is the 2nd of 100 in bin 0: 0.02 × 0.1 = 0.002. Fraction 0.7 is
  // sample 140, the 40th in bin 999: (999 + 0.4) / 10 = 99.94.
  const std::array<double, 9> expected{0.002, 0.01, 0.03, 0.06, 0.1, 99.94, 99.97, 99.99, 99.998};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(split.quantiles[i], expected[i], 1e-9) << i;
  EXPECT_NEAR(split.means[0], 50, 1e-3);
  // Every sample is 50 away from the mean, so the spread is 50 as well.
  EXPECT_NEAR(split.spreads[0], 50, 1e-3);

  // 80000 pixels are visited every second pixel: only the black ones.
  Bytes alternating;
  for (int i = 0; i < 80000; ++i) {
    const uint8_t v = i % 2 == 0 ? 0 : 255;
    alternating.insert(alternating.end(), {v, v, v});
  }
  // Counting all the pixels would give a mean of about 50.
  EXPECT_NEAR(computeColorStats({alternating}).means[0], 0, 1e-9);
  // Buffers are pooled: the black one and the white one together.
  EXPECT_EQ(computeColorStats({solid(100, 0, 0, 0), white}), split);

  // Statistics need at least one whole pixel and throw otherwise, whereas auto levels fall back to
  // the full range.
  EXPECT_THROW(computeColorStats({}), std::invalid_argument);
  EXPECT_THROW(computeColorStats({Bytes{1, 2}}), std::invalid_argument);
}

TEST(ColorStats, MapRgbBytesRoundsAndClamps) {
  const Bytes in{0, 128, 255, 10, 20, 30, 7};
  // Adding 0.5 takes 0 to 127.5, rounded to 128; 128 × 3 is capped at 255 and -255 at 0. The
  // trailing 7 is no whole pixel and is dropped.
  const Bytes out = mapRgbBytes(in, [](const Rgb& c) { return Rgb{c.r + 0.5, c.g * 3, -c.b}; });
  EXPECT_EQ(out, (Bytes{128, 255, 0, 138, 60, 0}));
  EXPECT_EQ(mapRgbBytes(Bytes{1, 2}, kIdentity), Bytes{});
}

TEST(PhotoMatchDerive, SourceGoesThroughThePreGradeAndTheLegacyLutAlone) {
  PhotoMatchInput input;
  input.photo = solid(30, 200, 60, 40);
  input.photoPath = "/photos/ref.jpg";
  MatchSample plain;
  plain.bytes = solid(20, 90, 90, 90);
  input.samples = {plain};
  const PhotoMatch match = derivePhotoMatch(input);
  EXPECT_EQ(match.photo, "/photos/ref.jpg");
  EXPECT_EQ(match.strength, 1);
  EXPECT_EQ(match.target, computeColorStats({input.photo}));
  EXPECT_EQ(match.source, computeColorStats({plain.bytes}));
  // A single-colour reel keeps a and b at ratio 1: the photo's mean moves in.
  for (double s : match.source.spreads) EXPECT_LT(s, 0.001);

  // The sample's shadows lift and a LUT that inverts: both reach src.
  MatchSample lifted = plain;
  lifted.shadows = 0.5;
  // A .cube table lists red fastest: the first entry, for black, is white, and the second, for
  // red, is cyan.
  const std::string invert =
      "LUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n";
  input.samples = {lifted};
  input.cubeText = invert;
  // The expected source is rounded back to bytes before it is measured, since the statistics take
  // bytes.
  const Bytes expected = mapRgbBytes(plain.bytes, [&](const Rgb& c) {
    const Lut3D lut = Lut3D::parseCube(invert);
    return clipPreGrade(c, std::nullopt, 0.5, 0, &lut);
  });
  EXPECT_EQ(derivePhotoMatch(input).source, computeColorStats({expected}));
  input.cubeText = "not a lut";
  // The shadow lift still applies when the LUT text cannot be read; only the LUT falls away.
  EXPECT_EQ(derivePhotoMatch(input).source,
            computeColorStats({mapRgbBytes(plain.bytes, [](const Rgb& c) {
              return clipPreGrade(c, std::nullopt, 0.5, 0, nullptr);
            })}));
}

}  // namespace scope_stats_test
}  // namespace tandrel
