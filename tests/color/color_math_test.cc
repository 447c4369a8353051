/*
 * Checks the colour maths by value and by property. A table compares single results with numbers
 * worked out by hand or from a closed formula, and the later tests check round trips, monotone
 * curves and behaviour at the limits of strength. The last test sends values that are not finite
 * through the grade operations, the lookup and the bake. The helpers build the identity tables and
 * photo statistics that several tests share.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "color/color_adjustments.h"
#include "color/color_math.h"
#include "color/curve_eval.h"
#include "color/grade_operation.h"
#include "color/lut3d.h"
#include "color/lut_bake.h"

namespace tandrel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Red is the innermost loop, so entry (r, g, b) starts at 3 * (r + n * (g + n * b)). The tests
// index data directly and depend on this order.
Lut3D identityLut(int n) {
  Lut3D lut;
  lut.size = n;
  for (int b = 0; b < n; ++b) {
    for (int g = 0; g < n; ++g) {
      for (int r = 0; r < n; ++r) {
        lut.data.push_back(static_cast<float>(lutGridValue(r, n)));
        lut.data.push_back(static_cast<float>(lutGridValue(g, n)));
        lut.data.push_back(static_cast<float>(lutGridValue(b, n)));
      }
    }
  }
  return lut;
}

// Packs hue, saturation and lightness into the three channels so that HSL results fit the same
// table as colours.
Rgb rgbOf(const Hsl& hsl) { return {hsl.h, hsl.s, hsl.l}; }
Rgb grey(double v) { return {v, v, v}; }

// The source quantiles run 10, 20 .. 90 and the target ones 14, 23 .. 86, so the expected
// lightness values can be worked out by hand. The strength is stored as given, which lets a test
// pass 3.
PhotoMatch someMatch(double strength) {
  PhotoMatch match;
  match.source.means = {50, 5, -5};
  match.source.spreads = {20, 10, 10};
  match.target.means = {55, -3, 8};
  match.target.spreads = {25, 14, 6};
  for (int i = 0; i < 9; ++i) {
    match.source.quantiles[i] = 10 + 10 * i;
    match.target.quantiles[i] = 14 + 9 * i;
  }
  match.strength = strength;
  return match;
}

TEST(ColorMath, DocumentedValues) {
  const double wheelPower = std::exp2(-0.1);
  ColorAdjustments gamma;
  gamma.gamma = {0, 0, 0.1};
  ColorAdjustments gain;
  gain.gain = {1, 0, 0};
  // Hue 15 lies between red and orange and takes 0.75 of both shifts: 15 + 7.5 + 3 = 25.5.
  const Rgb hue15 = hslToRgb({15, 0.5, 0.5});
  ColorAdjustments redOnly;
  redOnly.hsl = HslShifts({{HueRange::red, {10, 0, 0}}});
  ColorAdjustments redAndOrange;
  redAndOrange.hsl = HslShifts({{HueRange::red, {10, 0, 0}}, {HueRange::orange, {4, 0, 0}}});
  const CurvePoints single{{0.5, 0.6}};
  const CurvePoints diagonal{{0, 0}, {1, 1}};
  // The curve is periodic. From 0.8 it runs on to 0.2 of the next turn, a gap of 0.4. At 0.9 a
  // quarter of the gap is done, so 0.3 rises by 0.1 to 0.4; at 0.1 three quarters are done, which
  // gives 0.6.
  const CurvePoints hueCurve{{0.2, 0.7}, {0.8, 0.3}};
  const Lut3D identity = identityLut(5);
  Lut3D shuffled = identityLut(3);
  // Every number is its own index times 0.01, so a result shows which entry was read. Grid point
  // (0.5, 1, 0) is entry 1 + 3 * 2 = 7, the numbers 21 to 23.
  for (size_t i = 0; i < shuffled.data.size(); ++i)
    shuffled.data[i] = static_cast<float>(0.01 * static_cast<double>(i));
  ColorSpaceTransform slog3;
  LutGrade halfLut;
  halfLut.strength = 0.5;
  Lut3D inverted = identityLut(2);
  // Maps 0 to 2 and 1 to 0, so an input of 0.25 looks up 1.5. Half strength then gives 0.875;
  // clamping the lookup to 1 before the blend would give 0.625.
  for (auto& v : inverted.data) v = 2 - 2 * v;
  halfLut.lut = std::make_shared<const Lut3D>(inverted);
  FilmLook noLook;
  noLook.strength = 0;
  FilmLook mono;
  mono.stock = FilmStock::mono;
  mono.strength = 1;
  // The expected colour in the table is built from this result's own red, so that row checks that
  // the channels are equal and not how bright they are.
  const Rgb tinted = mono.apply({0.9, 0.2, 0.4});

  // The default tolerance suits pure double arithmetic. Rows that read a LUT allow 1e-7 because
  // the table holds floats.
  struct Case {
    std::string name;
    Rgb actual;
    Rgb expected;
    double tolerance = 1e-12;
  };
  const std::vector<Case> cases = {
      {"hsl of grey", rgbOf(rgbToHsl(grey(0.5))), {0, 0, 0.5}},
      {"hsl of red", rgbOf(rgbToHsl({1, 0, 0})), {0, 1, 0.5}},
      {"hsl of blue", rgbOf(rgbToHsl({0, 0, 1})), {240, 1, 0.5}},
      {"hsl of near grey", rgbOf(rgbToHsl({0.4, 0.4 + 5e-10, 0.4})), {0, 0, 0.4 + 2.5e-10}},
      {"rgb of hue -120", hslToRgb({-120, 1, 0.5}), {0, 0, 1}},
      {"rgb of saturation 0", hslToRgb({77, 0, 0.3}), grey(0.3)},
      {"rgb of hue 720", hslToRgb({720, 1, 0.5}), {1, 0, 0}},
      {"neutral adjustments clamp", ColorAdjustments{}.apply({1.2, -0.1, 0.5}), {1, 0, 0.5}},
      {"gamma master",
       gamma.apply({0.2, 0.5, 0.8}),
       {std::pow(0.2, wheelPower), std::pow(0.5, wheelPower), std::pow(0.8, wheelPower)}},
      {"gain to the right", gain.apply({0.5, 0.5, 0.5}), {0.5, 0.5 * 0.8968, 0.5 * 1.5316}},
      {"gain clamps after", gain.apply({0.5, 0.5, 0.8}), {0.5, 0.5 * 0.8968, 1}},
      {"hsl ranges spare grey", applyHslRanges(redAndOrange.hsl, grey(0.3)), grey(0.3)},
      {"hue 45 is outside red", applyHslRanges(redOnly.hsl, hslToRgb({45, 0.6, 0.5})),
       hslToRgb({45, 0.6, 0.5})},
      {"hue 15 takes 0.75 of red and orange", applyHslRanges(redAndOrange.hsl, hue15),
       hslToRgb({15 + 0.75 * 10 + 0.75 * 4, 0.5, 0.5}), 1e-9},
      {"one-point curve", {evalToneCurve(single, 0.5), evalToneCurve(single, 0), 0}, {0.6, 0, 0}},
      {"diagonal curve",
       {evalToneCurve(diagonal, 0.3), evalToneCurve(diagonal, 0.77), 0},
       {0.3, 0.77, 0}},
      {"hue curve wraps",
       {evalHueCurve(hueCurve, 0.9), evalHueCurve(hueCurve, 0.1), 0},
       {0.4, 0.6, 0},
       1e-12},
      {"empty curves", {evalHueCurve({}, 0.3), evalLinearCurve({}, 0.3), 0}, {0.5, 0.5, 0}},
      {"identity lookup clamps", identity.lookup({-0.5, 0.37, 1.5}), {0, 0.37, 1}, 1e-7},
      {"lookup at a grid point",
       shuffled.lookup({0.5, 1, 0}),
       {0.01 * 21, 0.01 * 22, 0.01 * 23},
       1e-7},
      {"lookup of white", shuffled.lookup(grey(1)), {0.78, 0.79, 0.80}, 1e-7},
      {"soft clip",
       {softClipHighlights(0.8, 0.9), softClipHighlights(0.8, 0.8), softClipHighlights(0.05, 0.5)},
       {0.8 + 0.2 * (1 - std::exp(-0.5)), 0.8, softClipHighlights(0.1, 0.5)}},
      {"S-Log3 grey to BT.709", slog3.apply(grey(420.0 / 1023)),
       grey(1.099 * std::pow(0.18, 0.45) - 0.099), 1e-9},
      {"lut node half strength, unclamped",
       halfLut.apply({0.25, 0.5, 1}),
       {0.25 + (1.5 - 0.25) / 2, 0.5 + (1 - 0.5) / 2, 0.5},
       1e-7},
      {"film look off only clamps", noLook.apply({1.3, -0.2, 0.4}), {1, 0, 0.4}},
      {"mono is grey", tinted, grey(tinted.r)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.actual.r, c.expected.r, c.tolerance);
    EXPECT_NEAR(c.actual.g, c.expected.g, c.tolerance);
    EXPECT_NEAR(c.actual.b, c.expected.b, c.tolerance);
  }
  // The curve does not reach 0 and 1 at its ends; the two values add up to 1, symmetric about 0.5.
  EXPECT_NEAR(sCurve(0, 1.3), 0.217, 1e-3);
  EXPECT_NEAR(sCurve(1, 1.3), 0.783, 1e-3);
  // Ties the formula used in the S-Log3 row to a plain number.
  EXPECT_NEAR(1.099 * std::pow(0.18, 0.45) - 0.099, 0.409, 1e-3);
}

TEST(ColorMath, PhotoMatchStrength) {
  const Rgb colour{0.8, 0.3, 0.25};
  const Rgb same = someMatch(0).apply(colour);
  // Strength 0 must hand back the very same bits, so the doubles are compared as integers; a
  // tolerance would hide a round trip through another colour space.
  for (const auto& [a, b] : {std::pair{same.r, colour.r}, {same.g, colour.g}, {same.b, colour.b}}) {
    EXPECT_EQ(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(b));
  }
  EXPECT_EQ(PhotoMatchGrade{someMatch(0)}.apply(colour), colour);
  // Strength above 1 acts as 1. The next check shows that full strength does change this colour,
  // without which the equality would prove little.
  EXPECT_EQ(someMatch(3).apply(colour), someMatch(1).apply(colour));
  EXPECT_NE(someMatch(1).apply(colour), colour);
  const PhotoMatch match = someMatch(1);
  EXPECT_DOUBLE_EQ(match.mapLightness(5), 9);      // below the first quantile
  EXPECT_DOUBLE_EQ(match.mapLightness(95), 91);    // above the last: 95 + 86 - 90
  EXPECT_DOUBLE_EQ(match.mapLightness(25), 27.5);  // halfway from 20 to 30 -> 23..32
  EXPECT_DOUBLE_EQ(match.mapLightness(99.9), 95.9);
}

TEST(ColorMath, HslRoundTripOverTheGrid) {
  // Seventeen steps of 1/16 run from 0 to 1 inclusive and are exact in binary, so the greys and
  // the pure corner colours are hit exactly.
  constexpr int n = 17;
  for (int r = 0; r < n; ++r) {
    for (int g = 0; g < n; ++g) {
      for (int b = 0; b < n; ++b) {
        const Rgb colour{r / 16.0, g / 16.0, b / 16.0};
        const Rgb back = hslToRgb(rgbToHsl(colour));
        ASSERT_NEAR(back.r, colour.r, 1e-12) << r << " " << g << " " << b;
        ASSERT_NEAR(back.g, colour.g, 1e-12) << r << " " << g << " " << b;
        ASSERT_NEAR(back.b, colour.b, 1e-12) << r << " " << g << " " << b;
      }
    }
  }
}

TEST(ColorMath, ToneCurvesThroughMonotoneKnotsStayMonotone) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 200; ++trial) {
    // Two to seven knots, depending on the trial.
    std::vector<double> xs(2 + trial % 6);
    std::vector<double> ys(xs.size());
    for (auto& x : xs) x = unit(random);
    for (auto& y : ys) y = unit(random);
    // Sorting x and y separately and pairing them by index gives knots that rise in both
    // directions, which is the precondition for the property tested here.
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    std::vector<CurvePoint> points;
    for (size_t i = 0; i < xs.size(); ++i) points.push_back({xs[i], ys[i]});
    const CurvePoints curve(points);
    double previous = evalToneCurve(curve, 0);
    for (int i = 1; i <= 400; ++i) {
      const double y = evalToneCurve(curve, i / 400.0);
      // The small slack allows for rounding between neighbouring samples.
      ASSERT_GE(y, previous - 1e-12) << "trial " << trial << " at " << i / 400.0;
      previous = y;
    }
    // Without this a flat curve would pass the monotone check.
    for (const auto& p : points) EXPECT_NEAR(evalToneCurve(curve, p.x), p.y, 1e-12);
  }
}

// Values that are not finite reach the maths from a user's wild exposure or
// a damaged file; no step may turn them into undefined behaviour, and a bake
// never keeps them.
TEST(ColorMath, NonFiniteInputsStayDefined) {
  const std::vector<Rgb> inputs = {
      {kNaN, 0.5, 0.5}, {kInf, -kInf, 0.2}, {kNaN, kNaN, kNaN}, {0.3, kInf, kNaN}};
  const Lut3D lut = identityLut(3);
  PrimaryGrade primary;
  primary.gamma = {0.1, 0.2, 0.3};
  CurvesGrade curves;
  curves.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0.3, 0.4}}}});
  curves.hueVsHue = CurvePoints{{0.1, 0.7}};
  curves.lumVsSat = CurvePoints{{0.1, 0.7}, {0.9, 0.2}};
  HslGrade hsl;
  hsl.hsl = HslShifts({{HueRange::red, {20, 0.5, 0.5}}});
  FilmLook teal;
  teal.stock = FilmStock::tealOrange;
  teal.shadowSat = 0.5;
  teal.fade = 0.2;
  LutGrade lutNode;
  lutNode.lut = std::make_shared<Lut3D>(lut);
  // One operation of each kind used here, set away from neutral where it has settings above, so
  // that the input gets past any shortcut for neutral settings.
  const std::vector<GradeOperation> operations = {
      primary, curves, hsl, ColorSpaceTransform{}, lutNode, PhotoMatchGrade{someMatch(1)}, teal};
  // The results are discarded: the loop only requires that each call returns, which is of most use
  // in a build with sanitizers.
  for (const auto& input : inputs) {
    for (const auto& op : operations) (void)applyGradeOperation(op, input);
    (void)lut.lookup(input);
    (void)hslToRgb({input.r, input.g, input.b});
    (void)filmStockLook(FilmStock::print2383, input);
  }
  // A hue that is not finite leaves only the lightness, even at full saturation.
  EXPECT_EQ(hslToRgb({kNaN, 1, 0.25}), grey(0.25));
  EXPECT_EQ(hslToRgb({kInf, 1, 0.7}), grey(0.7));
  // A NaN coordinate is looked up as 0. NaN never equals itself, so the equality also rules out
  // NaN in the result.
  EXPECT_EQ(lut.lookup({kNaN, 1, 1}), lut.lookup({0, 1, 1}));

  PrimaryGrade blinding;
  blinding.exposure = 2000;  // 2^2000 is infinite, and infinite × 0 is NaN
  const Lut3D baked = bakeLut33([&](const Rgb& c) { return blinding.apply(c); });
  for (float v : baked.data) ASSERT_TRUE(std::isfinite(v));
  EXPECT_EQ(baked.data[0], 0.0f);  // black keeps its grid input
  // Entry 5 is the grid point with red 5 and no green or blue, so this is its green, again
  // infinity times 0.
  EXPECT_EQ(baked.data[3 * 5 + 1], 0.0f);
  // Red and blue are never finite here and fall back to their grid inputs, while green passes
  // through, so the whole bake equals the identity.
  const Lut3D broken = bakeLut33([](const Rgb& c) { return Rgb{kNaN, c.g, -kInf}; });
  EXPECT_EQ(broken, bakeLut33([](const Rgb& c) { return c; }));
  Lut3D nanLut = lut;
  // Index 4 is the green of entry 1. The byte form has four channels per entry, so the same value
  // is byte 4 + 1 = 5.
  nanLut.data[4] = std::numeric_limits<float>::quiet_NaN();
  const auto bytes = nanLut.toRgbaBytes();
  EXPECT_EQ(bytes[5], 0);
}

}  // namespace
}  // namespace tandrel
