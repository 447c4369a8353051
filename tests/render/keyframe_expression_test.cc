/*
 * Checks the FFmpeg expressions built from timed points, first as text and then by value. The text
 * tests compare whole strings, so a change of rounding or nesting fails them. The last test has
 * FFmpeg sample long expressions and compares each sample with pathAt, which works out the same
 * path in C++.
 */
#include "render/keyframe_expression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// Slopes are per second: 1 to 0.5 over 2000 ms gives -0.250000. With four points the outer test is
// on a middle time, 1.500, so the tests branch as a tree instead of a chain.
TEST(KeyframeExpression, Texts) {
  struct Case {
    ExpressionPoints points;
    const char* variable;
    const char* expected;
  } cases[] = {
      {{}, "t", "0"},
      {{{1000, 0.5}}, "t", "0.5"},
      {{{0, 0.3}, {900, 0.3000004}}, "t", "0.3"},
      {{{0, 0}, {2000, 1}}, "t", "if(lt(t,0.000),0,if(lt(t,2.000),0+(0.500000)*(t-0.000),1))"},
      {{{0, 1}, {2000, 0.5}}, "T", "if(lt(T,0.000),1,if(lt(T,2.000),1+(-0.250000)*(T-0.000),0.5))"},
      // The pair with equal times is skipped; the next span starts from 3.
      {{{500, 1}, {1500, 2}, {1500, 3}, {2500, 1}},
       "t",
       "if(lt(t,1.500),if(lt(t,0.500),1,1+(1.000000)*(t-0.500)),"
       "if(lt(t,2.500),3+(-2.000000)*(t-1.500),1))"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keyframeExpression(c.points, c.variable), c.expected) << c.expected;
}

// No keys give the centre, and 1.4 is clamped to 1. Equal keys keep their tests here, while
// keyframeExpression folds nearly equal values into one constant.
TEST(PanExpression, Texts) {
  struct Case {
    ExpressionPoints keys;
    const char* expected;
  } cases[] = {
      {{}, "0.5000"},
      {{{300, 1.4}}, "1.0000"},
      {{{0, 0.2}, {1000, 0.6}}, "if(lt(t,1.000),0.2000+(0.40000)*(t-0.000),0.6000)"},
      {{{500, 0.2}, {1500, 0.2}}, "if(lt(t,0.500),0.2000,if(lt(t,1.500),0.2000,0.2000))"},
  };
  for (const auto& c : cases) EXPECT_EQ(panExpression(c.keys), c.expected) << c.expected;
}

// The value of a piecewise-linear path at t seconds, as the expression means it.
double pathAt(const ExpressionPoints& points, double t) {
  const auto seconds = [](int64_t ms) { return static_cast<double>(ms) / 1000.0; };
  // Needs at least one point. The strict comparisons match lt, so with points at 1500, 1500 and
  // 2500 ms, t = 1.5 starts from the second and the empty span never divides by zero.
  if (t < seconds(points.front().first)) return points.front().second;
  for (size_t i = 1; i < points.size(); ++i)
    if (t < seconds(points[i].first)) {
      const auto& [at, av] = points[i - 1];
      const auto& [bt, bv] = points[i];
      return av + (bv - av) / (static_cast<double>(bt - at) / 1000.0) * (t - seconds(at));
    }
  return points.back().second;
}

// FFmpeg evaluates 500-point expressions (a linear chain of that depth is
// refused) and gets the path's values at every millisecond.
TEST(KeyframeExpression, FiveHundredPointsEvaluateInFfmpeg) {
  ExpressionPoints points;
  // Values stay within 0.1 to 0.9, so the pan's clamp changes nothing and both expressions share
  // one expected path.
  for (int i = 0; i < 500; ++i) points.push_back({100 + i * 10, 0.5 + 0.4 * std::sin(i * 0.37)});
  struct Case {
    std::string expression;
    ExpressionPoints expected;
  } cases[] = {{keyframeExpression(points), points}, {panExpression(points), points}};
  testing::TempDir dir;
  for (const auto& c : cases) {
    const auto raw = (dir.path() / "samples.raw").string();
    testing::runTestFfmpeg({"-f", "lavfi", "-i",
                            "aevalsrc=exprs='" + c.expression + "':s=1000:d=5.2", "-f", "f64le",
                            "-c:a", "pcm_f64le", raw});
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stops before the loop could read past a short buffer.
    ASSERT_EQ(bytes.size(), 5200 * sizeof(double));
    const auto* samples = reinterpret_cast<const double*>(bytes.data());
    double worst = 0;
    for (int n = 0; n < 5200; ++n)
      worst = std::max(worst, std::fabs(samples[n] - pathAt(c.expected, n / 1000.0)));
    // Printed values are rounded, the pan's to four decimals, so exact equality can't be expected.
    EXPECT_LT(worst, 3e-4);
  }
}

}  // namespace
}  // namespace tandrel
