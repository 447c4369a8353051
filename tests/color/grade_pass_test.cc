/*
 * Follows a grade graph from its plan of passes to the colour transforms and LUT tables made from
 * it. Neighbouring colour nodes without a mask are merged into one LUT pass, while effects and
 * masked nodes get a pass of their own. The transform map then names its entries by pass index,
 * with an extra matte entry for a qualifier. Other tests cover the conversion of older settings
 * into a graph, the loading of LUT files into nodes, and the exact memory layout of baked tables.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/grade_fixtures.h"

#include "color/color_adjustments.h"
#include "color/color_math.h"
#include "color/grade_pass.h"
#include "color/lut3d.h"
#include "color/lut_bake.h"
#include "color/node_mask.h"
#include "color/qualifier_matte.h"

namespace tandrel {
namespace {

using testing::bentCurves;
using testing::brighterPrimary;
using testing::gradeNode;
using testing::keysOf;
using testing::lutAt;

// Sets a mask even when both parts are empty, which the case of the empty mask needs.
GradeNode masked(GradeNode n, std::optional<PowerWindow> window,
                 std::optional<ColorQualifier> qualifier) {
  NodeMask mask;
  mask.window = window;
  mask.qualifier = qualifier;
  n.mask = mask;
  return n;
}

HslGrade warmerReds() {
  HslGrade g;
  g.hsl = HslShifts({{HueRange::red, {10, 0.2, 0}}});
  return g;
}

// "L(a,b) N(c)": the planned passes by node id.
std::string planOf(const GradeGraph& graph) {
  std::string plan;
  for (const auto& pass : graph.planPasses()) {
    if (!plan.empty()) plan += ' ';
    // A pass is either a run of merged nodes or a single node, so whatever is not a LutPass must
    // be a NodePass; std::get would throw otherwise.
    if (const auto* run = std::get_if<LutPass>(&pass)) {
      plan += "L(";
      for (size_t i = 0; i < run->nodes.size(); ++i) plan += (i ? "," : "") + run->nodes[i].id;
      plan += ')';
    } else {
      plan += "N(" + std::get<NodePass>(pass).node.id + ")";
    }
  }
  return plan;
}

// The number in a key is the position of the pass in the plan, not a running count of entries. In
// the first case glow is pass 1 and has no colour transform, so the keys go from tl_0 to tl_2.
TEST(GradePasses, PlansAndKeys) {
  const PowerWindow window;
  const ColorQualifier qualifier;
  GradeNode disabled = gradeNode("off", GlowEffect{});
  disabled.enabled = false;
  GradeNode transparent = gradeNode("clear", SharpenEffect{});
  transparent.opacity = 0;
  // The glow node comes before the hsl node in the chain although the parameters are in the
  // opposite order.
  const auto chain = [&](GradeNode hsl, GradeNode glow) {
    return GradeGraph{{gradeNode("primary", brighterPrimary()), gradeNode("curves", bentCurves()),
                       std::move(glow), std::move(hsl), gradeNode("lut", lutAt("/luts/a.cube")),
                       gradeNode("sharpen", SharpenEffect{})}};
  };
  struct Case {
    const char* name;
    GradeGraph graph;
    std::string plan;
    std::string keys;
  };
  // A qualifier adds a matte entry, as in tl_q2, and does so even on an effect without a transform
  // of its own. A window adds none. Disabled, transparent and neutral nodes are left out before
  // the grouping, so primary and curves on either side of them still share one pass.
  const std::vector<Case> cases = {
      {"window on hsl",
       chain(masked(gradeNode("hsl", warmerReds()), window, {}), gradeNode("glow", GlowEffect{})),
       "L(primary,curves) N(glow) N(hsl) L(lut) N(sharpen)", "tl_0 tl_2 tl_3"},
      {"qualifier on hsl",
       chain(masked(gradeNode("hsl", warmerReds()), {}, qualifier),
             gradeNode("glow", GlowEffect{})),
       "L(primary,curves) N(glow) N(hsl) L(lut) N(sharpen)", "tl_0 tl_2 tl_q2 tl_3"},
      {"qualifier on an effect",
       GradeGraph{{gradeNode("primary", brighterPrimary()),
                   masked(gradeNode("glow", GlowEffect{}), {}, qualifier)}},
       "L(primary) N(glow)", "tl_0 tl_q1"},
      {"inactive nodes split nothing",
       GradeGraph{{gradeNode("primary", brighterPrimary()), disabled, transparent,
                   gradeNode("neutral", PrimaryGrade{}), gradeNode("curves", bentCurves())}},
       "L(primary,curves)", "tl_0"},
      {"an empty mask is no mask",
       GradeGraph{{gradeNode("primary", brighterPrimary()),
                   masked(gradeNode("hsl", warmerReds()), {}, {})}},
       "L(primary,hsl)", "tl_0"},
      {"empty graph", GradeGraph{}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planOf(c.graph), c.plan);
    EXPECT_EQ(keysOf(gradeTransformMap(c.graph, "tl")), c.keys);
  }
}

TEST(GradePasses, TransformsApplyNodesWithOpacity) {
  GradeNode half = gradeNode("half", brighterPrimary());
  half.opacity = 0.5;
  // With no softness the matte is exactly 0 or 1, which allows the exact comparisons below.
  const ColorQualifier qualifier{.hue = 0, .hueWidth = 40, .softness = 0};
  const GradeGraph graph{{half, gradeNode("curves", bentCurves()),
                          masked(gradeNode("hsl", warmerReds()), {}, qualifier)}};
  const auto map = gradeTransformMap(graph, "p");
  // The first two nodes share pass 0. The masked hsl node is pass 1 and gives two entries, its
  // transform and its matte.
  ASSERT_EQ(keysOf(map), "p_0 p_1 p_q1");
  const Rgb in{0.2, 0.4, 0.6};
  const Rgb lifted = brighterPrimary().apply(in);
  // Half opacity means the average of the node's input and output. It is mixed before the curves
  // are applied, as the next node takes the mixed colour as its input.
  const Rgb mixed{(in.r + lifted.r) / 2, (in.g + lifted.g) / 2, (in.b + lifted.b) / 2};
  EXPECT_EQ(map[0].second(in), bentCurves().apply(mixed));
  // The transform of a masked node is its plain operation; the mask does not enter into it.
  EXPECT_EQ(map[1].second(in), warmerReds().apply(in));
  // The matte is returned as a grey colour. Red with hue 0 is selected and gives white, and green
  // with hue 120 is outside the width of 40 and gives black.
  EXPECT_EQ(map[2].second({0.8, 0.2, 0.2}), (Rgb{1, 1, 1}));
  EXPECT_EQ(map[2].second({0.2, 0.8, 0.2}), (Rgb{0, 0, 0}));

  // Only the LutPasses take part in the runs the scopes use.
  EXPECT_EQ(lutRunsTransform(graph)(in), bentCurves().apply(mixed));
  // Without runs the colour passes through unchanged.
  EXPECT_EQ(lutRunsTransform(GradeGraph{})(in), in);
}

TEST(GradePasses, QualifierMatte) {
  const ColorQualifier skin;  // hue 25 ± 30, sat 0.1..1, luma 0.05..0.95, softness 0.1
  ColorQualifier inverted = skin;
  inverted.inverted = true;
  ColorQualifier allHues = skin;
  allHues.hueWidth = 360;
  const Rgb orange = hslToRgb({25, 0.6, 0.5});
  // Hue 64 is 9 degrees past the full range, which ends at 55, and 9 short of 73, where the soft
  // edge ends, so the matte is 0.5.
  const Rgb edge = hslToRgb({25 + 30 + 9, 0.6, 0.5});  // half of the 18-degree soft edge
  const Rgb blue = hslToRgb({220, 0.6, 0.5});
  // A tolerance is needed just for the colour on the soft edge, because the conversion to RGB and
  // back may round. On the plateaus of 0 and 1 such rounding has no effect.
  EXPECT_DOUBLE_EQ(qualifierMatte(skin, orange), 1);
  EXPECT_NEAR(qualifierMatte(skin, edge), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(qualifierMatte(skin, blue), 0);
  EXPECT_DOUBLE_EQ(qualifierMatte(inverted, blue), 1);
  EXPECT_DOUBLE_EQ(qualifierMatte(allHues, blue), 1);
  EXPECT_DOUBLE_EQ(qualifierMatte(skin, {0.5, 0.5, 0.5}), 0);  // grey: saturation 0
}

TEST(GradePasses, LegacySettingsAndLuts) {
  ColorAdjustments legacy;
  legacy.lift = {0.1, 0, 0};
  // The LUT comes before the corrections in the chain, and the ids are numbered from n1 in that
  // order. Gamma, curves and the rest are untouched, so they create no further nodes.
  const GradeGraph graph = GradeGraph::fromLegacy(legacy, std::string("/luts/look.cube"));
  ASSERT_EQ(graph.nodes.size(), 2u);
  EXPECT_EQ(graph.nodes[0].id, "n1");
  EXPECT_EQ(graph.nodes[0].op, GradeOperation(lutAt("/luts/look.cube")));
  EXPECT_EQ(graph.nodes[1].id, "n2");
  PrimaryGrade lifted;
  lifted.lift = {0.1, 0, 0};
  EXPECT_EQ(graph.nodes[1].op, GradeOperation(lifted));

  ColorAdjustments everything;
  everything.match = PhotoMatch{};
  // A match at strength 0 still gets its node, unlike curves and shifts without effect, which are
  // left out further down.
  everything.match->strength = 0;
  everything.gamma = {0, 0, 0.2};
  everything.curves = ToneCurves({{CurveChannel::red, CurvePoints{{0.5, 0.6}}}});
  everything.hsl = HslShifts({{HueRange::blue, {0, 0, 0.1}}});
  std::vector<GradeNodeKind> kinds;
  for (const auto& n : GradeGraph::fromLegacy(everything, std::nullopt).nodes) {
    kinds.push_back(kindOf(n.op));
  }
  EXPECT_EQ(kinds, (std::vector{GradeNodeKind::match, GradeNodeKind::primary, GradeNodeKind::curves,
                                GradeNodeKind::hsl}));
  // A point on the diagonal and a zero shift change nothing, so the graph stays empty.
  ColorAdjustments diagonal;
  diagonal.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0.5, 0.5}}}});
  diagonal.hsl = HslShifts({{HueRange::red, HslShift{}}});
  EXPECT_TRUE(GradeGraph::fromLegacy(diagonal, std::nullopt).nodes.empty());

  GradeNode disabledLut = gradeNode("d", lutAt("/luts/off.cube"));
  disabledLut.enabled = false;
  GradeNode faintLut = gradeNode("f", lutAt("/luts/b.cube"));
  faintLut.opacity = 0;
  const GradeGraph luts{{gradeNode("a", lutAt("/luts/a.cube")), disabledLut, faintLut,
                         gradeNode("none", LutGrade{}), gradeNode("again", lutAt("/luts/a.cube"))}};
  // Disabled nodes and nodes without a path are skipped, and a repeated path is listed once at its
  // first place. A node with opacity 0 still counts, so b.cube is listed.
  EXPECT_EQ(luts.lutPaths(), (std::vector<std::string>{"/luts/a.cube", "/luts/b.cube"}));

  const auto table = std::make_shared<const Lut3D>(bakeLut33([](const Rgb& c) { return c; }));
  const GradeGraph loaded = luts.withLoadedLuts({{"/luts/a.cube", table}});
  // Both nodes with this path point to the same table, as the comparison is of the pointers. The
  // path that is not in the map keeps a null table, and its other fields stay as they were.
  EXPECT_EQ(std::get<LutGrade>(loaded.nodes[0].op).lut, table);
  EXPECT_EQ(std::get<LutGrade>(loaded.nodes[4].op).lut, table);
  EXPECT_EQ(std::get<LutGrade>(loaded.nodes[2].op).lut, nullptr);
  EXPECT_EQ(loaded.nodes[2].opacity, 0);
}

TEST(GradePasses, BakedLayouts) {
  const Lut3D identity = bakeLut33([](const Rgb& c) { return c; });
  ASSERT_EQ(identity.size, 33);
  // 33 × 33 × 33 entries with three floats each.
  ASSERT_EQ(identity.data.size(), 107811u);
  for (int b = 0; b < 33; b += 4) {
    for (int g = 0; g < 33; g += 3) {
      for (int r = 0; r < 33; r += 2) {
        // Red runs fastest, then green in steps of 33, then blue in steps of 33 × 33 = 1089. The
        // values can be compared exactly because a small whole number divided by 32 has an exact
        // float form.
        const size_t at = 3 * static_cast<size_t>(r + 33 * g + 1089 * b);
        ASSERT_EQ(identity.data[at], static_cast<float>(r / 32.0));
        ASSERT_EQ(identity.data[at + 1], static_cast<float>(g / 32.0));
        ASSERT_EQ(identity.data[at + 2], static_cast<float>(b / 32.0));
      }
    }
  }

  // A 2-point LUT whose entry (r, g, b) holds (r, g, b) / 4 + 0.1 × index.
  Lut3D small;
  small.size = 2;
  // The bits of i are the grid position: bit 0 is red, bit 1 green and bit 2 blue. Green reaches
  // at most 0.25 - 0.3 = -0.05 and blue goes from 0.8 to 1.05, so the conversion to bytes has to
  // clamp at both ends.
  for (int i = 0; i < 8; ++i) {
    small.data.push_back(static_cast<float>((i & 1) * 0.25 + 0.1 * i));
    small.data.push_back(static_cast<float>((i >> 1 & 1) * 0.25 - 0.3));
    small.data.push_back(static_cast<float>((i >> 2) * 0.25 + 0.8));
  }
  const auto bytes = small.toRgbaBytes();
  ASSERT_EQ(bytes.size(), 32u);
  for (int i = 0; i < 8; ++i) {
    const int r = i & 1, g = i >> 1 & 1, b = i >> 2;  // NOLINT(readability-isolate-declaration)
    // The blue slices lie side by side, which makes an image 4 wide and 2 high. Entry 5 has r = 1,
    // g = 0 and b = 1, so it is at x = 3, y = 0 and starts at byte 12.
    const uint8_t* pixel =
        bytes.data() + 4 * static_cast<size_t>((2 * b + r) + 4 * g);  // x = 2b + r, y = g
    SCOPED_TRACE(i);
    EXPECT_EQ(pixel[0], static_cast<uint8_t>(std::lround(((i & 1) * 0.25 + 0.1 * i) * 255)));
    EXPECT_EQ(pixel[1], 0);  // green is below 0 everywhere
    // The upper blue value 1.05 is cut to 255, and the lower one is 0.8 × 255 = 204.
    EXPECT_EQ(pixel[2], b ? 255 : 204);
    EXPECT_EQ(pixel[3], 255);
  }
  const auto [image, size] = bakeLutImageBytes([](const Rgb& c) { return c; });
  EXPECT_EQ(size, 33);
  // The same 35937 entries as above, now with four bytes each.
  EXPECT_EQ(image.size(), 143748u);
  EXPECT_EQ(image, identity.toRgbaBytes());

  // The render's working-file text is the bake written as .cube.
  const ColorTransform warm = [](const Rgb& c) { return Rgb{c.r * 1.1, c.g, c.b * 0.8 + 0.05}; };
  EXPECT_EQ(bakeLutCubeText(warm), bakeLut33(warm).toCube());
}

}  // namespace
}  // namespace tandrel
