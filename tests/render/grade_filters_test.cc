/*
 * Checks the FFmpeg filter text made from segment settings and grade graphs, and then what that
 * text does to real frames. The first tests compare strings; the later ones bake a graph's LUTs
 * into a temporary folder, build the chain with gradeChainFilter, run it in FFmpeg and compare
 * bytes. The prefix used for baking must be the one given to the chain, because the LUT files are
 * keyed by it. Chains read the label in and write out, so a source has to end in [in] before the
 * chain is appended. Pattern comparisons use a reference that made the same trip through RGB,
 * which keeps conversion loss out of the result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "color/grade_graph.h"
#include "color/grade_pass.h"
#include "color/lut_bake.h"
#include "render/grade_filters.h"
#include "render_test_support.h"
#include "support/test_support.h"
#include "timeline/segment_settings.h"

namespace tandrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds an enabled node; with the defaults it has full opacity and no mask, so it applies to the
// whole picture.
GradeNode node(const std::string& id, GradeOperation op, double opacity = 1,
               std::optional<NodeMask> mask = std::nullopt) {
  return {id, std::move(op), "", true, opacity, std::move(mask)};
}

PrimaryGrade exposure(double stops) {
  PrimaryGrade p;
  p.exposure = stops;
  return p;
}

// A mask with a window and no qualifier. Without keys the window stays where it is; with keys it
// moves along them.
NodeMask windowMask(PowerWindow window, std::vector<WindowKeyframe> keys = {}) {
  return {window, std::nullopt, keys};
}

TEST(GradeFilters, SettingsFilterTexts) {
  SegmentSettings s;
  // The six values are a low and high pair for red, then green, then blue; here only red is
  // narrowed, to 0.1..0.9.
  s.levels = {0.1, 0.9, 0, 1, 0, 1};
  EXPECT_EQ(
      levelsFilter(s),
      std::vector<std::string>{"colorlevels=rimin=0.1:rimax=0.9:gimin=0:gimax=1:bimin=0:bimax=1"});
  // Lists of five and of seven values give no filter at all, so a list of the wrong length is
  // ignored rather than partly applied.
  s.levels = {0, 1, 0, 1, 0};
  EXPECT_TRUE(levelsFilter(s).empty());
  s.levels = {0, 1, 0, 1, 0, 1, 0};
  EXPECT_TRUE(levelsFilter(s).empty());

  // Each case changes one setting from its default and compares the whole text, so a change in
  // number formatting fails too. Mono multiplies chroma by 0 and leaves it at 128, which is grey.
  // Brightness 0.1 becomes an offset of 0.1 * 255 = 25.5 on luma, with no chroma expressions.
  // Shadows 0.5 at an input of 0.25 adds 0.25 * 0.5 * 4 * 0.25 * 0.75^3, about 0.053 or 13 levels.
  struct Case {
    const char* name;
    std::function<void(SegmentSettings&)> change;
    std::vector<std::string> filters;
  } cases[] = {
      {"mono look",
       [](SegmentSettings& s) { s.filter = FilterPreset::mono; },
       {"lutyuv=y='clip(1.1*(val-128)+128+0,0,255)':u='clip(0*(val-128)+128,0,255)':"
        "v='clip(0*(val-128)+128,0,255)'"}},
      {"temperature",
       [](SegmentSettings& s) { s.temperature = 1; },
       {"colorchannelmixer=rr=1.12:gg=1:bb=0.88"}},
      {"shadows",
       [](SegmentSettings& s) { s.shadows = 0.5; },
       {"lutrgb=r='clip(255*((val/255)+0.25*(0.5*4*(val/255)*pow(1-(val/255),3)+0*4*pow((val/255),"
        "3)*(1-(val/255)))),0,255)':g='clip(255*((val/255)+0.25*(0.5*4*(val/255)*pow(1-(val/255),3)"
        "+0*4*pow((val/255),3)*(1-(val/255)))),0,255)':b='clip(255*((val/255)+0.25*(0.5*4*(val/"
        "255)*pow(1-(val/255),3)+0*4*pow((val/255),3)*(1-(val/255)))),0,255)'"}},
      {"brightness only",
       [](SegmentSettings& s) { s.brightness = 0.1; },
       {"lutyuv=y='clip(1*(val-128)+128+25.5,0,255)'"}},
  };
  for (const auto& c : cases) {
    // Fresh settings for each case, so that changes don't add up.
    SegmentSettings settings;
    c.change(settings);
    EXPECT_TRUE(settings.hasColorAdjust()) << c.name;
    EXPECT_EQ(colorAdjustFilters(settings.colorAdjustValues()), c.filters) << c.name;
  }
  // The chroma amount ca is 0, so sharpening works on luma only.
  EXPECT_EQ(sharpenFilter(3), "unsharp=lx=5:ly=5:la=2:cx=5:cy=5:ca=0");
  EXPECT_EQ(videoDenoiseFilter(0.5), "nlmeans=s=8:p=3:r=9");

  SegmentSettings disabled;
  GradeNode off = node("n", exposure(1));
  // A graph whose only node is switched off counts as no grade, while the same node enabled counts
  // as one.
  off.enabled = false;
  disabled.gradeGraph = GradeGraph{{off}};
  EXPECT_FALSE(disabled.hasActiveGrade());
  disabled.gradeGraph = GradeGraph{{node("n", exposure(1))}};
  EXPECT_TRUE(disabled.hasActiveGrade());
}

TEST(GradeFilters, ChainTexts) {
  // The keys are the chain's prefix followed by the node's index, with a q before the index for
  // the LUT that makes the qualifier's mask.
  const LutFiles luts = {{"c0_0", "a.cube"}, {"c0_q0", "q.cube"}};
  // The context holds a pointer to the LUT map, so the map has to outlive it.
  const GradeChainContext c{&luts, testing::kPatternWidth, testing::kPatternHeight, 30};
  // A graph that gives no chain becomes an empty string here, which then fails the substring
  // checks.
  const auto text = [&](const GradeNode& n) {
    return gradeChainFilter(GradeGraph{{n}}, c, "in", "out", "c0").value_or("");
  };
  // Without a mask, opacity 0.5 is an even blend of the two inputs, half of A plus half of B.
  EXPECT_THAT(text(node("g", GlowEffect{}, 0.5)),
              HasSubstr("blend=all_expr='A*0.500000+B*0.500000'[c0g1]"));
  const std::string masked =
      text(node("p", exposure(1), 0.5, windowMask({MaskShape::rect, 0.5, 0.5, 0.5, 0.5, 0, 0})));
  EXPECT_THAT(masked, HasSubstr("maskedmerge[c0g1]"));
  // With a mask, the merge through the mask does the mixing, and no separate opacity blend may
  // appear in the text.
  EXPECT_THAT(masked, Not(HasSubstr("*0.500000")));
  const std::string qualified =
      text(node("p", exposure(1), 1, NodeMask{std::nullopt, ColorQualifier{}, {}}));
  // The mask is the qualifier's LUT applied to a copy of the picture. The null filter passes it on
  // unchanged, keeping the labels the same in a chain that needs no further step there.
  EXPECT_THAT(qualified, HasSubstr("[c0p0_ms]lut3d=file=q.cube[c0p0_mq];[c0p0_mq]null[c0p0_m]"));
  // An empty graph has no chain, so callers get an empty optional instead of a filter that does
  // nothing.
  EXPECT_FALSE(gradeChainFilter(GradeGraph{}, c, "in", "out", "c0"));
  // A node whose LUT isn't in the map must throw, rather than silently leave its grade out.
  const LutFiles none;
  EXPECT_THROW(gradeChainFilter(GradeGraph{{node("p", exposure(1))}},
                                {&none, testing::kPatternWidth, testing::kPatternHeight, 30}, "in",
                                "out", "c0"),
               std::invalid_argument);
}

// Many window keys still parse: the conditionals nest as a tree.
TEST(GradeFilters, ManyWindowKeysParse) {
  std::vector<WindowKeyframe> keys;
  // Keys every 3 ms from 0 to 897 ms, with the centre cycling through seven values from 0.3 to 0.6
  // so that neighbouring keys differ.
  for (int i = 0; i < 300; ++i)
    keys.push_back({int64_t{i} * 3, 0.3 + (i % 7) * 0.05, 0.5, 0.4, 0.3});
  const std::string x = windowKeyExpr(keys, 'x');
  // Key times in milliseconds become seconds. The first value holds before the first key and the
  // last value after the last key, with a straight line between: at T = 0.25 this gives 0.5 + 0.2
  // * 0.25 = 0.55.
  EXPECT_EQ(windowKeyExpr({{0, 0.5, 0.5, 0.6, 0.6}, {1000, 0.7, 0.5, 0.6, 0.6}}, 'x'),
            "if(lt(T,0.0000),0.500000,if(lt(T,1.0000),(0.500000+(0.200000)*(T-0.0000)/1.00000000),"
            "0.700000))");
  testing::TempDir dir;
  // The quotes keep the commas of the expression from ending the filter. At 30 frames a second,
  // 0.2 s gives the 6 frames expected below, each 32 x 32 pixels of 3 bytes.
  const auto frames = testing::filterFrames(
      "color=c=black:s=32x32:r=30:d=0.2,format=gbrp,geq=r='255*lt(X/W," + x + ")':g='0':b='0'[out]",
      dir.path());
  EXPECT_EQ(frames.size(), 6u * 32 * 32 * 3);
}

// Every kind of pass, at a strength that changes no flat colour, gives BT.709
// limited bars back as they came (within 2 levels), whether the frames say
// they are BT.709 or say nothing (HD sources are BT.709 untagged): the
// chain's trip through RGB and back keeps the matrix and the range.
TEST(GradeFilters, PassesKeepBt709Colours) {
  testing::TempDir dir;
  const PowerWindow window{MaskShape::ellipse, 0.5, 0.5, 0.8, 0.8, 10, 0.05, false};
  const std::vector<WindowKeyframe> keys = {{0, 0.4, 0.5, 0.8, 0.8}, {1000, 0.6, 0.5, 0.8, 0.8}};
  CurvesGrade curves;
  // The middle point is raised by 0.002, about half of one 8-bit level, so the curve isn't the
  // identity yet hardly moves a colour.
  curves.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0, 0}, {0.5, 0.502}, {1, 1}}}});
  const SharpenEffect sharpen{.strength = 0.001};
  const ColorQualifier qualifier{.blur = 0.01};
  const struct {
    const char* name;
    GradeNode node;
  } rows[] = {
      {"primary", node("n", exposure(0.002))},
      {"curves", node("n", curves)},
      {"half opacity", node("n", exposure(0.002), 0.5)},
      {"glow", node("n", GlowEffect{.strength = 0.001})},
      {"halation", node("n", HalationEffect{.strength = 0.001})},
      {"grain", node("n", GrainEffect{.strength = 0.001})},
      {"blur", node("n", BlurEffect{.radius = 0.0001})},
      {"sharpen", node("n", sharpen)},
      {"denoise", node("n", DenoiseEffect{.strength = 0.001})},
      {"still denoise", node("n", DenoiseEffect{.strength = 0.001, .temporal = false})},
      {"still window", node("n", exposure(0.002), 1, windowMask(window))},
      {"moving window", node("n", exposure(0.002), 1, windowMask(window, keys))},
      {"qualifier", node("n", exposure(0.002), 0.5, NodeMask{std::nullopt, qualifier, {}})},
      {"windowed sharpen", node("n", sharpen, 1, NodeMask{window, qualifier, {}})},
  };
  // The tags are applied by setparams, which relabels frames without converting them; both sources
  // therefore carry the same BT.709 limited pixels.
  const struct {
    const char* name;
    const char* tags;
  } sources[] = {
      {"BT.709 limited", "colorspace=bt709:range=tv"},
      {"untagged", "colorspace=unknown:range=unknown"},
  };
  constexpr int W = testing::kPatternWidth;
  constexpr int H = testing::kPatternHeight;
  for (const auto& source : sources) {
    const std::string bars = testing::colourBarsSource(W, H) +
                             ",scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+"
                             "full_chroma_int,format=yuv420p,setparams=" +
                             source.tags + "[in];";
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(source.name) + ", " + row.name);
      const GradeGraph graph{{row.node}};
      const LutFiles files = testing::bakeGradeLuts(graph, "c0", dir.path());
      // Calling value() makes a row fail if its pass was dropped as neutral, so the comparison
      // can't succeed on an empty chain. The frames are read back as yuv420p, so the check adds no
      // RGB conversion of its own.
      const auto frames = testing::filterFrames(
          bars + gradeChainFilter(graph, {&files, W, H, 30}, "in", "out", "c0").value(), dir.path(),
          "yuv420p");
      std::string where;
      EXPECT_LE(testing::worstBt709BarDifference(frames, W, H, &where), 2.0) << where;
    }
  }
}

// The test pattern coded BT.709 limited, as every picture is by the time it
// reaches a grade chain, and the same through RGB and back with nothing
// between: what a neutral chain gives.
const std::string kBt709Pattern =
    "testsrc2=s=108x192:r=30:d=1,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";
// Built from the constant above, which must stay defined first: constants in one source file are
// initialised in order.
const std::string kBt709PatternTrip =
    kBt709Pattern +
    ",scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd+full_chroma_int,format=gbrp,"
    "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p[out]";

// Compares a with b byte by byte, in decibels; b must be at least as long as a, and a must not be
// empty. Equal inputs return 99, as the division by a zero error has no finite result. A
// difference of 1 in every byte gives about 48.1.
double psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  const double mse = sum / static_cast<double>(a.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A graph of every kind of pass runs in FFmpeg; at near-neutral strengths it
// leaves the picture as it was, and a windowed node changes only the pixels
// inside its window.
TEST(GradeFilters, GraphsRunInFfmpeg) {
  testing::TempDir dir;
  CurvesGrade curves;
  curves.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0, 0}, {0.5, 0.502}, {1, 1}}}});
  HslGrade hsl;
  hsl.hsl = HslShifts({{HueRange::red, HslShift{0.5, 0, 0}}});
  LutGrade lut;
  lut.path = "identity.cube";
  GlowEffect glow;
  glow.strength = 0.001;
  SharpenEffect sharpen;
  sharpen.strength = 0.001;
  const PowerWindow window{MaskShape::ellipse, 0.5, 0.5, 0.5, 0.4, 10, 0.05, false};
  // Two nodes are limited by the window, one of them by a qualifier as well, so masked and
  // unmasked passes follow each other in one chain.
  const GradeGraph graph{{node("p", exposure(0.002)), node("c", curves), node("g", glow),
                          node("h", hsl, 1, windowMask(window)), node("l", lut), node("s", sharpen),
                          node("q", exposure(0.002), 1, NodeMask{window, ColorQualifier{}, {}})}};
  const LutFiles luts = testing::bakeGradeLuts(graph, "c0", dir.path());
  const GradeChainContext context{&luts, testing::kPatternWidth, testing::kPatternHeight, 30};
  const auto reference = testing::filterFrames(kBt709PatternTrip, dir.path());
  const auto graded = testing::filterFrames(
      kBt709Pattern + "[in];" + *gradeChainFilter(graph, context, "in", "out", "c0"), dir.path());
  // The sizes must match before psnr, which indexes both lists by the length of the first.
  ASSERT_EQ(graded.size(), reference.size());
  // 45 dB allows a mean squared error of about 2, or roughly 1.4 levels per byte.
  EXPECT_GE(psnr(graded, reference), 45);

  // A strong node inside a hard rectangle over the middle columns 27..80.
  const PowerWindow middle{MaskShape::rect, 0.5, 0.5, 0.5, 1.2, 0, 0, false};
  // No keys, then two equal keys: the still and the keyed form of the same window must give the
  // same result.
  for (const auto& keys :
       {std::vector<WindowKeyframe>{},
        std::vector<WindowKeyframe>{{0, 0.5, 0.5, 0.5, 1.2}, {1000, 0.5, 0.5, 0.5, 1.2}}}) {
    SCOPED_TRACE(keys.size());
    const GradeGraph windowed{{node("p", exposure(1), 1, windowMask(middle, keys))}};
    const LutFiles files = testing::bakeGradeLuts(windowed, "tl", dir.path());
    const auto out = testing::filterFrames(
        kBt709Pattern + "[in];" +
            *gradeChainFilter(windowed,
                              {&files, testing::kPatternWidth, testing::kPatternHeight, 30}, "in",
                              "out", "tl"),
        dir.path());
    ASSERT_EQ(out.size(), reference.size());
    int outside = 0;
    int inside = 0;
    for (size_t p = 0; p < out.size(); ++p) {
      // The bytes are packed three to a pixel, so p / 3 is the pixel and the remainder by the
      // width its column: byte 400 is pixel 133, in column 25 of a row of 108.
      const int x = static_cast<int>(p / 3 % testing::kPatternWidth);
      const int d = std::abs(int(out[p]) - int(reference[p]));
      // Columns 24..30 and 78..84 are left out of both checks, because chroma stored at half
      // resolution can spread the window's edges over neighbouring pixels.
      if (x < 24 || x > 84) outside = std::max(outside, d);
      if (x > 30 && x < 78) inside = std::max(inside, d);
    }
    // Outside, the largest difference must stay within rounding; inside, one strongly changed byte
    // is enough to show that the grade ran.
    EXPECT_LE(outside, 1);
    EXPECT_GT(inside, 20);
  }
}

// A window moving along its keys grades where it is at each frame.
TEST(GradeFilters, MovingWindowFollowsItsKeys) {
  testing::TempDir dir;
  constexpr int W = testing::kPatternWidth;
  // The band is 0.3 wide and its centre moves from 0.3 to 0.7 in one second, so its first and last
  // positions hardly overlap on the 108 columns.
  const PowerWindow band{MaskShape::rect, 0.3, 0.5, 0.3, 1.2, 0, 0, false};
  const GradeGraph graph{
      {node("p", exposure(1), 1,
            windowMask(band, {{0, 0.3, 0.5, 0.3, 1.2}, {1000, 0.7, 0.5, 0.3, 1.2}}))}};
  const LutFiles files = testing::bakeGradeLuts(graph, "c1", dir.path());
  const auto reference = testing::filterFrames(kBt709PatternTrip, dir.path());
  const auto out = testing::filterFrames(
      kBt709Pattern + "[in];" +
          *gradeChainFilter(graph, {&files, W, testing::kPatternHeight, 30}, "in", "out", "c1"),
      dir.path());
  ASSERT_EQ(out.size(), reference.size());
  const size_t frameBytes = size_t(W) * testing::kPatternHeight * 3;
  // Most change in columns [from, to) of a frame.
  const auto change = [&](int frame, int from, int to) {
    // The upper column is excluded, and the largest difference over all rows and channels counts.
    int most = 0;
    for (size_t p = frame * frameBytes; p < (frame + 1) * frameBytes; ++p) {
      const int x = static_cast<int>(p / 3 % W);
      if (x >= from && x < to) most = std::max(most, std::abs(int(out[p]) - int(reference[p])));
    }
    return most;
  };
  // On 108 columns the band covers about 16..48 here, so 20..44 lies well inside it and 56 onwards
  // well outside.
  EXPECT_GT(change(0, 20, 44), 20);  // window at 0.15..0.45 of the width
  EXPECT_LE(change(0, 56, 108), 1);
  // Frame 29 is at 29/30 s, which puts the centre at 0.3 + 0.4 * 0.967 = 0.687 and the band over
  // columns 58..90.
  EXPECT_LE(change(29, 0, 52), 1);  // window at 0.54..0.84
  EXPECT_GT(change(29, 62, 88), 20);
}

}  // namespace
}  // namespace tandrel
