/*
 * Tests how a composition's colour settings become the grade that is rendered. Older compositions
 * carry a LUT path and colour adjustments, newer ones a node graph, and a stored graph takes
 * precedence. The tests follow that grade into keyed transforms, load the LUT files it names, and
 * read or change the LUT of the whole timeline. The last test covers the separate colour matrix
 * built from a clip's own settings.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/grade_fixtures.h"

#include "color/lut3d.h"
#include "support/test_support.h"
#include "timeline/clip_color_matrix.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_grade.h"
#include "timeline/timeline_lut.h"

namespace tandrel {
namespace {

using testing::bentCurves;
using testing::brighterPrimary;
using testing::gradeNode;
using testing::keysOf;
using testing::lutAt;

// Starts from default settings, so whatever the segment had before is replaced, not merged.
ReelComposition withClipGraph(ReelComposition composition, const std::string& segmentId,
                              GradeGraph graph) {
  SegmentSettings settings;
  settings.gradeGraph = std::move(graph);
  return composition.withSegmentSettings(segmentId, settings);
}

// The smallest cube, with two points per axis and red changing fastest. Each entry equals its own
// position, so the table leaves colours unchanged.
const std::string kTwoPointCube =
    "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

TEST(TimelineGrade, EffectiveGradeAndRenderKeys) {
  ReelComposition legacy;
  legacy.colorAdjustments.lift = {0.1, 0, 0};
  legacy.lutPath = "/luts/reel.cube";
  // Without a graph the old fields are turned into nodes, the LUT first and the primary correction
  // after it.
  const GradeGraph fromLegacy = effectiveTimelineGrade(legacy);
  ASSERT_EQ(fromLegacy.nodes.size(), 2u);
  EXPECT_EQ(fromLegacy.nodes[0].op, GradeOperation(lutAt("/luts/reel.cube")));
  EXPECT_EQ(kindOf(fromLegacy.nodes[1].op), GradeNodeKind::primary);
  ReelComposition stored = legacy;
  // Even an empty stored graph wins: the LUT path and the lift are still set here but no longer
  // count.
  stored.gradeGraph = GradeGraph{};
  EXPECT_TRUE(effectiveTimelineGrade(stored).nodes.empty());

  Reel reel;
  reel.segments = SharedList<ReelSegment>({
      ReelSegment{.id = "a", .assetId = "x", .startMs = 0, .endMs = 1000},
      ReelSegment{.id = "b", .assetId = "x", .startMs = 0, .endMs = 1000},
      ReelSegment{.id = "c", .assetId = "x", .startMs = 0, .endMs = 1000},
  });
  // The only node of clip a is disabled, so no c0 key may appear in the result.
  GradeNode disabled = gradeNode("off", brighterPrimary());
  disabled.enabled = false;
  ReelComposition composition;
  composition.gradeGraph = GradeGraph{{gradeNode("t", brighterPrimary())}};
  composition = withClipGraph(composition, "a", GradeGraph{{disabled}});
  composition =
      withClipGraph(composition, "b",
                    GradeGraph{{gradeNode("p", brighterPrimary()), gradeNode("g", GlowEffect{}),
                                gradeNode("c", bentCurves())}});
  composition =
      withClipGraph(composition, "c", GradeGraph{{gradeNode("l", lutAt("/luts/c.cube"))}});
  const auto table = std::make_shared<const Lut3D>(Lut3D::parseCube(kTwoPointCube));
  const TransformMap map = buildGradeTransforms(reel, composition, {{"/luts/c.cube", table}});
  // Timeline nodes are keyed tl_<node>, clip nodes c<segment index>_<node index>. In clip b the
  // glow at index 1 yields no transform, yet the curves after it keep index 2, giving c1_0 and
  // c1_2.
  EXPECT_EQ(keysOf(map), "tl_0 c1_0 c1_2 c2_0");
  // The last entry is clip c's LUT node; it must use the very table that was passed in for its
  // path.
  EXPECT_EQ(map[3].second({0.25, 0.5, 0.75}), table->lookup({0.25, 0.5, 0.75}));

  // With an empty graph and no clip settings the three segments add no transforms.
  ReelComposition empty;
  empty.gradeGraph = GradeGraph{};
  EXPECT_EQ(keysOf(buildGradeTransforms(reel, empty, {})), "");
}

TEST(TimelineGrade, LoadsEveryNamedLutOnce) {
  testing::TempDir dir;
  const auto shared = (dir / "shared.cube").string();
  const auto clipOnly = (dir / "clip.cube").string();
  const auto off = (dir / "off.cube").string();
  for (const auto& path : {shared, clipOnly}) testing::writeFile(path, kTwoPointCube);
  // Reading a folder fails the load: the disabled node must not be read.
  std::filesystem::create_directory(off);
  GradeNode disabled = gradeNode("off", lutAt(off));
  disabled.enabled = false;
  ReelComposition composition;
  // The shared path is named by two timeline nodes and one clip node, but the map is keyed by
  // path, so it counts once. Together with the LUT of clip b that makes two entries.
  composition.gradeGraph =
      GradeGraph{{gradeNode("t1", lutAt(shared)), gradeNode("t2", lutAt(shared))}};
  composition =
      withClipGraph(composition, "a", GradeGraph{{gradeNode("l", lutAt(shared)), disabled}});
  composition = withClipGraph(composition, "b", GradeGraph{{gradeNode("l", lutAt(clipOnly))}});
  const LutMap luts = loadLutsForComposition(composition);
  EXPECT_EQ(luts.size(), 2u);
  EXPECT_TRUE(luts.contains(shared));
  EXPECT_TRUE(luts.contains(clipOnly));

  ReelComposition legacy;
  legacy.lutPath = shared;
  EXPECT_TRUE(loadLutsForComposition(legacy).contains(shared));
  // The same folder behind an enabled node does throw. This shows that the load above passed
  // because the disabled node was skipped.
  ReelComposition enabled;
  enabled.gradeGraph = GradeGraph{{gradeNode("on", lutAt(off))}};
  EXPECT_THROW(loadLutsForComposition(enabled), std::filesystem::filesystem_error);
}

TEST(TimelineGrade, TimelineLut) {
  // A LUT node without a path can exist. It keeps its id and strength, but is not the LUT shown
  // for the timeline.
  GradeNode pathless = gradeNode("lut1", lutAt(std::nullopt, 0.7));
  const auto graphOf = [](std::vector<GradeNode> nodes) {
    ReelComposition c;
    c.gradeGraph = GradeGraph{std::move(nodes)};
    return c;
  };
  // Writes a composition as short text that the table can compare. A LUT node becomes
  // id=path@strength, with "-" for no path and the strength cut to three characters (0.500000
  // gives 0.5); other nodes give just their id.
  const auto describe = [](const ReelComposition& c) {
    if (!c.gradeGraph) return "legacy:" + c.lutPath.value_or("-");
    std::string text;
    for (const auto& n : c.gradeGraph->nodes) {
      text += (text.empty() ? "" : " ") + n.id;
      if (const auto* lut = std::get_if<LutGrade>(&n.op)) {
        text += "=" + lut->path.value_or("-") + "@" + std::to_string(lut->strength).substr(0, 3);
      }
    }
    return text;
  };
  // shown is the path before the change, and set the path to store, where no value means removing
  // the LUT. after is the described result.
  struct Case {
    const char* name;
    ReelComposition composition;
    std::optional<std::string> shown;
    std::optional<std::string> set;
    std::string after;
  };
  ReelComposition legacyWithLut;
  legacyWithLut.lutPath = "/l/old.cube";
  // Without a graph the change stays in the old path field. With one, the shown LUT node is
  // changed in place; failing that a pathless LUT node is filled, and failing that a new node goes
  // in front. Ids must stay unique: lut1 is taken by a primary node in the fourth case, so the new
  // node becomes lut2.
  const std::vector<Case> cases = {
      {"legacy: choose", ReelComposition{}, std::nullopt, "/l/a.cube", "legacy:/l/a.cube"},
      {"legacy: remove", legacyWithLut, "/l/old.cube", std::nullopt, "legacy:-"},
      {"change keeps strength and place",
       graphOf({gradeNode("p", brighterPrimary()), gradeNode("lut1", lutAt("/l/old.cube", 0.5)),
                gradeNode("c", bentCurves())}),
       "/l/old.cube", "/l/new.cube", "p lut1=/l/new.cube@0.5 c"},
      {"new node takes a free id",
       graphOf({gradeNode("p", brighterPrimary()), gradeNode("lut1", brighterPrimary())}),
       std::nullopt, "/l/a.cube", "lut2=/l/a.cube@1.0 p lut1"},
      {"the pathless first node is not the shown one",
       graphOf({pathless, gradeNode("lut2", lutAt("/l/b.cube", 0.4))}), "/l/b.cube", "/l/c.cube",
       "lut1=-@0.7 lut2=/l/c.cube@0.4"},
      {"removing leaves no LUT shown when the first has no path",
       graphOf({pathless, gradeNode("lut2", lutAt("/l/b.cube", 0.4))}), "/l/b.cube", std::nullopt,
       "lut1=-@0.7"},
      {"a path fills a pathless LUT node", graphOf({gradeNode("p", brighterPrimary()), pathless}),
       std::nullopt, "/l/a.cube", "p lut1=/l/a.cube@0.7"},
      {"remove takes only the first of two",
       graphOf({gradeNode("a", lutAt("/l/a.cube")), gradeNode("b", lutAt("/l/b.cube"))}),
       "/l/a.cube", std::nullopt, "b=/l/b.cube@1.0"},
      {"remove without a LUT node", graphOf({gradeNode("p", brighterPrimary())}), std::nullopt,
       std::nullopt, "p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(timelineLutPath(c.composition), c.shown);
    const ReelComposition after = withTimelineLut(c.composition, c.set);
    EXPECT_EQ(describe(after), c.after);
    // A path just set must also be the one shown. After a removal another LUT may come up instead,
    // so that case is not checked here.
    if (c.set) {
      EXPECT_EQ(timelineLutPath(after), c.set);
    }
  }
  ReelComposition legacyOnly;
  legacyOnly.lutPath = "/l/old.cube";
  // An empty graph hides the old path from the reader as well.
  legacyOnly.gradeGraph = GradeGraph{};
  EXPECT_EQ(timelineLutPath(legacyOnly), std::nullopt);
  // The second LUT shows once the first is removed.
  const auto twoLuts =
      graphOf({gradeNode("a", lutAt("/l/a.cube")), gradeNode("b", lutAt("/l/b.cube"))});
  EXPECT_EQ(timelineLutPath(withTimelineLut(twoLuts, std::nullopt)), "/l/b.cube");
}

TEST(TimelineGrade, ClipColorMatrix) {
  const auto rowsOf = [](const ClipColorMatrix& m) {
    return std::vector<double>(m.begin(), m.end());
  };
  // Twenty values in four rows of five: the factors for red, green, blue and alpha, then an
  // offset. Default settings give the identity.
  EXPECT_EQ(rowsOf(buildClipColorMatrix(SegmentSettings{})),
            (std::vector<double>{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}));

  SegmentSettings mono;
  mono.filter = FilterPreset::mono;
  const ClipColorMatrix m = buildClipColorMatrix(mono);
  // The three colour rows are equal, which makes the result grey. The factors are the usual luma
  // weights times 1.1, as in 0.299 * 1.1 = 0.3289, and the offset is 128 * (1 - 1.1) = -12.8. Mid
  // grey therefore stays put: 128 * 1.1 - 12.8 = 128.
  for (size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_NEAR(m[5 * row], 0.3289, 1e-12);
    EXPECT_NEAR(m[5 * row + 1], 0.6457, 1e-12);
    EXPECT_NEAR(m[5 * row + 2], 0.1254, 1e-12);
    EXPECT_EQ(m[5 * row + 3], 0);
    EXPECT_NEAR(m[5 * row + 4], -12.8, 1e-12);
  }

  SegmentSettings warm;
  warm.temperature = 1;
  warm.contrast = 1.2;
  SegmentSettings contrastOnly;
  contrastOnly.contrast = 1.2;
  const ClipColorMatrix w = buildClipColorMatrix(warm);
  const ClipColorMatrix c = buildClipColorMatrix(contrastOnly);
  // Full warmth scales the red row by 1.12 and the blue row by 0.88 and leaves green alone. The
  // offset column is scaled too, so the temperature has to be applied after the contrast.
  for (int col = 0; col < 5; ++col) {
    EXPECT_NEAR(w[col], c[col] * 1.12, 1e-12);
    EXPECT_NEAR(w[5 + col], c[5 + col], 1e-12);
    EXPECT_NEAR(w[10 + col], c[10 + col] * 0.88, 1e-12);
  }
}

}  // namespace
}  // namespace tandrel
