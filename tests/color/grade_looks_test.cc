/*
 * Checks the looks and edits built on grade graphs, and the rendering of a graded still. The
 * built-in look graphs are first compared with their expected values and then serve as sample
 * content for the saved looks, which are written to text, read back, replaced and removed. The
 * graph edits return new graphs or nodes, so one input graph can serve a whole table of cases. The
 * still tests build a small synthetic frame whose colours encode the pixel position, so a wrong
 * crop shows up as a wrong colour. The language of the texts is shared state that the label test
 * changes and puts back.
 */
#include "color/grade_looks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "color/grade_graph_edits.h"
#include "color/grade_node_labels.h"
#include "color/graded_still.h"
#include "l10n/current_texts.h"
#include "support/grade_fixtures.h"

namespace tandrel {
namespace {

// Keeps the chain order and repeated ids, so one comparison checks order and membership together.
std::vector<std::string> idsOf(const GradeGraph& graph) {
  std::vector<std::string> ids;
  for (const GradeNode& node : graph.nodes) ids.push_back(node.id);
  return ids;
}

// Keeps the list order, which the tests on replacing and storing looks depend on.
std::vector<std::string> namesOf(const std::vector<SavedLook>& looks) {
  std::vector<std::string> names;
  for (const SavedLook& look : looks) names.push_back(look.name);
  return names;
}

// The numbers are compared exactly because they are plain constants on both sides, with no
// arithmetic that could round them. Changing a value in a look table therefore needs the same
// change here.
TEST(BuiltInLooks, GraphsFollowTheTableNodeByNode) {
  const GradeGraph skin = builtInLookGraph(BuiltInLook::cleanSkin);
  ASSERT_EQ(idsOf(skin), (std::vector<std::string>{"n1", "n2", "n3"}));
  const auto& n2 = skin.nodes[1];
  EXPECT_EQ(n2.label, "Skin");
  // Asserted first, since the next lines dereference the mask. The skin node selects by colour
  // alone: a qualifier, no window and so no keyframes.
  ASSERT_TRUE(n2.mask.has_value());
  EXPECT_FALSE(n2.mask->window.has_value());
  EXPECT_TRUE(n2.mask->keyframes.empty());
  ASSERT_TRUE(n2.mask->qualifier.has_value());
  // The values are positional, so reordering the fields of ColorQualifier would change what is
  // compared here. The same goes for the film, halation and grain values below.
  EXPECT_EQ(*n2.mask->qualifier, (ColorQualifier{22, 40, 0.12, 1, 0.05, 0.95, 0.1, 0, false}));
  const auto& primary = std::get<PrimaryGrade>(n2.op);
  EXPECT_EQ(primary.exposure, 0.1);
  EXPECT_EQ(primary.saturation, 0.92);
  EXPECT_EQ(primary.contrast, 1);
  EXPECT_EQ(std::get<DenoiseEffect>(skin.nodes[2].op), (DenoiseEffect{0.2, false}));
  for (const GradeNode& node : skin.nodes) {
    EXPECT_TRUE(node.enabled);
    EXPECT_EQ(node.opacity, 1);
  }

  const auto moody = builtInLookGraph(BuiltInLook::moody);
  EXPECT_EQ(std::get<FilmLook>(moody.nodes[1].op),
            (FilmLook{FilmStock::print2383, 0.6, 0.15, 195, 0.45, 38, 0.25}));
  EXPECT_EQ(std::get<PrimaryGrade>(moody.nodes[0].op).exposure, -0.3);
  const auto punchy = builtInLookGraph(BuiltInLook::punchy);
  const auto& curves = std::get<CurvesGrade>(punchy.nodes[1].op);
  // Just the master channel is stored, and its points leave out the ends at x = 0 and x = 1.
  EXPECT_EQ(curves.curves.size(), 1U);
  EXPECT_EQ(curves.curves.entries().at(CurveChannel::master),
            (CurvePoints{{0.25, 0.2}, {0.75, 0.8}}));
  const auto kodak = builtInLookGraph(BuiltInLook::kodak);
  EXPECT_EQ(std::get<HalationEffect>(kodak.nodes[1].op), (HalationEffect{0.75, 0.012, 0.35, 12}));
  EXPECT_EQ(std::get<GrainEffect>(builtInLookGraph(BuiltInLook::bwFilm).nodes[1].op),
            (GrainEffect{0.3, 1.5}));
  const auto cool = std::get<PrimaryGrade>(builtInLookGraph(BuiltInLook::cool).nodes[0].op);
  EXPECT_EQ(cool.temperature, -0.25);
  EXPECT_EQ(cool.tint, 0.05);
  EXPECT_EQ(builtInLookGraph(BuiltInLook::warm).nodes.size(), 1U);
}

// Runs in French to tell fixed names from translated ones. Teal & Orange, Moody, HSL and Sharpen
// stay as they are, while warm, primary and curves must follow the current texts.
TEST(BuiltInLooks, LabelsAndKindLabels) {
  setCurrentTexts(AppLocalizations::forLocale("fr"));
  EXPECT_EQ(builtInLookLabel(BuiltInLook::tealOrange), "Teal & Orange");
  EXPECT_EQ(builtInLookLabel(BuiltInLook::moody), "Moody");
  EXPECT_EQ(builtInLookLabel(BuiltInLook::warm), currentTexts().builtInLookWarm());
  EXPECT_EQ(gradeNodeKindLabel(GradeNodeKind::hsl), "HSL");
  EXPECT_EQ(gradeNodeKindLabel(GradeNodeKind::sharpen), "Sharpen");
  EXPECT_EQ(gradeNodeKindLabel(GradeNodeKind::primary), currentTexts().gradeNodeKindPrimary());
  EXPECT_EQ(gradeNodeKindLabel(GradeNodeKind::curves), currentTexts().curves());
  // The current texts outlive this test, so later tests in the same process would otherwise see
  // French labels.
  setCurrentTexts(AppLocalizations::forLocale("en"));
}

// Failures are contained at two levels. Text that is missing, malformed or not an array gives an
// empty list, and an unusable entry inside an array costs only itself.
TEST(SavedLooks, ReadingSkipsWhatCannotBeUsed) {
  struct Case {
    const char* what;
    // No value and an empty string are separate inputs: nothing stored, and something stored that
    // is blank. Both give an empty list.
    std::optional<std::string> text;
    std::vector<std::string> names;
  };
  // A look without a graph, such as B, is kept, but one without a usable name is not. A wrong type
  // in a graph makes the graph reader throw, and here that must lose just the look it belongs to.
  // The spaces around " Kept " stay part of the name.
  const std::vector<Case> cases{
      {"no text", std::nullopt, {}},
      {"empty", "", {}},
      {"not JSON", "[{\"name\": ", {}},
      {"not an array", R"({"name": "A", "graph": []})", {}},
      {"nameless, empty name and one valid",
       R"([{"graph": []}, {"name": "", "graph": []}, {"name": "Valid", "graph": []}])",
       {"Valid"}},
      {"a name that is not text", R"([{"name": 3}, "x", {"name": "B"}])", {"B"}},
      {"a node of a wrong type skips only its look",
       R"([{"name": "Bad", "graph": [{"id": "n1", "op%": "half", "op": {"t": "primary"}}]},
           {"name": "Also bad", "graph": {"n1": 1}},
           {"name": " Kept ", "graph": [{"id": "n1", "op": {"t": "grain"}}]}])",
       {" Kept "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(namesOf(readSavedLooks(c.text)), c.names);
  }
}

TEST(SavedLooks, StoredFormKeepsKeyOrderAndRoundTrips) {
  // Zed stands before Alpha so that sorting by name would be noticed.
  const std::vector<SavedLook> looks{{"Zed", builtInLookGraph(BuiltInLook::cleanSkin)},
                                     {"Alpha", GradeGraph{}}};
  const std::string json = savedLooksToJson(looks);
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // of the prefix. It fixes "name" before "graph".
  EXPECT_EQ(json.rfind(R"([{"name":"Zed","graph":[)", 0), 0U) << json;
  EXPECT_NE(json.find(R"({"name":"Alpha","graph":[]})"), std::string::npos) << json;
  EXPECT_EQ(readSavedLooks(json), looks);
  // An empty list is stored as no setting at all instead of the text of an empty array.
  EXPECT_EQ(savedLooksSetting({}), std::nullopt);
  EXPECT_EQ(savedLooksSetting(looks), json);
}

// Saving removes the entry of the same name and appends the new one. From Day, Night, day, the
// second save of Day leaves Night, day, Day, and the last one carries the new graph.
TEST(SavedLooks, SavingReplacesTheExactNameAndMovesItLast) {
  const GradeGraph warm = builtInLookGraph(BuiltInLook::warm);
  const GradeGraph cool = builtInLookGraph(BuiltInLook::cool);
  auto looks = withSavedLook({}, "Day", warm);
  looks = withSavedLook(looks, "Night", warm);
  looks = withSavedLook(looks, "day", warm);  // letter case matters
  looks = withSavedLook(looks, "Day", cool);
  EXPECT_EQ(namesOf(looks), (std::vector<std::string>{"Night", "day", "Day"}));
  EXPECT_EQ(looks.back().graph, cool);
  EXPECT_EQ(namesOf(withoutSavedLook(looks, "day")), (std::vector<std::string>{"Night", "Day"}));
}

TEST(GradeGraphEdits, ChainEditsTable) {
  using testing::gradeNode;
  const GradeGraph three{{gradeNode("n1", PrimaryGrade{}), gradeNode("n2", GrainEffect{}),
                          gradeNode("n3", BlurEffect{})}};
  // The target is a slot between nodes, counted before the node is taken out. Three nodes have the
  // slots 0 to 3, where 3 is the end of the chain.
  struct Move {
    int from;
    int to;
    std::vector<std::string> ids;  // empty: nothing changes
  };
  // Moving node 0 to slot 2 puts it before n3, giving n2, n1, n3. Node 1 already lies between the
  // slots 1 and 2, so both targets change nothing. There is no node 3 and no slot 4, and those
  // moves give no result either.
  const std::vector<Move> moves{{0, 3, {"n2", "n3", "n1"}},
                                {2, 0, {"n3", "n1", "n2"}},
                                {1, 1, {}},
                                {1, 2, {}},
                                {0, 2, {"n2", "n1", "n3"}},
                                {3, 0, {}},
                                {0, 4, {}}};
  for (const auto& m : moves) {
    SCOPED_TRACE(std::to_string(m.from) + "->" + std::to_string(m.to));
    const auto moved = moveNodeToSlot(three, m.from, m.to);
    if (m.ids.empty()) {
      EXPECT_FALSE(moved.has_value());
    } else {
      ASSERT_TRUE(moved.has_value());
      EXPECT_EQ(idsOf(*moved), m.ids);
    }
  }
  EXPECT_EQ(idsOf(insertNodeAfter(three, gradeNode("n4", PrimaryGrade{}), "n2")),
            (std::vector<std::string>{"n1", "n2", "n4", "n3"}));
  // An id that is not in the graph appends the new node at the end.
  EXPECT_EQ(idsOf(insertNodeAfter(three, gradeNode("n4", PrimaryGrade{}), "gone")),
            (std::vector<std::string>{"n1", "n2", "n3", "n4"}));
  const GradeGraph twice{{gradeNode("n1", PrimaryGrade{}), gradeNode("n2", GrainEffect{}),
                          gradeNode("n1", BlurEffect{})}};
  // Ids may repeat in a graph, and removal takes out both nodes called n1.
  EXPECT_EQ(idsOf(removeNodesWithId(twice, "n1")), (std::vector<std::string>{"n2"}));

  GradeNode lut = gradeNode("n5", LutGrade{"/a.cube", 0.6, nullptr});
  lut.label = "Look";
  // Choosing another file keeps the strength of 0.6. A node of another kind, as in the grain case
  // below, becomes a LUT node at strength 1.
  EXPECT_EQ(std::get<LutGrade>(withLutFile(lut, "/b.cube").op).strength, 0.6);
  EXPECT_EQ(*std::get<LutGrade>(withLutFile(lut, "/b.cube").op).path, "/b.cube");
  EXPECT_EQ(std::get<LutGrade>(withLutFile(gradeNode("n1", GrainEffect{}), "/b.cube").op).strength,
            1);

  // Every field differs from its default, so the checks below separate what a reset keeps (id,
  // label and the enabled flag) from what it restores (opacity, mask and the parameters of the
  // same kind).
  GradeNode masked = gradeNode("n2", testing::brighterPrimary());
  masked.label = "Face";
  masked.enabled = false;
  masked.opacity = 0.3;
  masked.mask = NodeMask{PowerWindow{}, std::nullopt, {}};
  const GradeNode reset = resetNode(masked);
  EXPECT_EQ(reset.id, "n2");
  EXPECT_EQ(reset.label, "Face");
  EXPECT_FALSE(reset.enabled);
  EXPECT_EQ(reset.opacity, 1);
  EXPECT_FALSE(reset.mask.has_value());
  EXPECT_EQ(reset.op, GradeOperation(PrimaryGrade{}));
}

// A 4 × 3 RGB frame whose pixel (x, y) has red 10 × x and green 10 × y.
GradedStillJob rampJob(int width, int height, std::optional<StillCrop> crop) {
  GradedStillJob job;
  // The job is given no height; it follows from the pixel count. For 4 × 3 pixels there are 36
  // bytes, at 12 bytes a row.
  job.grade.width = width;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The cast wraps at 256, which matters for the larger frame below: row 150 has green 1500
      // mod 256 = 220.
      job.grade.pixels.push_back(static_cast<uint8_t>(10 * x));
      job.grade.pixels.push_back(static_cast<uint8_t>(10 * y));
      job.grade.pixels.push_back(100);
    }
  }
  job.crop = crop;
  return job;
}

TEST(GradedStill, CropRoundsHalvesAwayFromZeroAndClamps) {
  struct Case {
    const char* what;
    std::optional<StillCrop> crop;
    int x0, y0, w, h;
  };
  // A width of 0.1 × 4 = 0.4 rounds to 0 and is raised to one pixel. The left edge 0.9 × 4 = 3.6
  // rounds to 4 and is pulled back to column 3, the last one. Negative starts become 0, and sizes
  // beyond the frame are cut to 4 × 3.
  const std::vector<Case> cases{
      {"whole frame", std::nullopt, 0, 0, 4, 3},
      // 0.375 × 4 = 1.5 → 2 (left, width), 0.5 × 3 = 1.5 → 2 (top, height: 1 left).
      {"halves", StillCrop{0.375, 0.5, 0.375, 0.5}, 2, 2, 2, 1},
      {"one pixel", StillCrop{0.25, 1.0 / 3, 0.1, 0.1}, 1, 1, 1, 1},
      {"past the edge", StillCrop{0.9, 0.9, 1, 1}, 3, 2, 1, 1},
      {"negative", StillCrop{-0.5, -1, 2, 2}, 0, 0, 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RgbaImage image = renderGradedStill(rampJob(4, 3, c.crop));
    ASSERT_EQ(image.width, c.w);
    ASSERT_EQ(image.height, c.h);
    ASSERT_EQ(image.rgba.size(), std::size_t(c.w * c.h * 4));
    // Ungraded: the source pixel comes through, opaque.
    EXPECT_EQ(image.rgba[0], 10 * c.x0);
    EXPECT_EQ(image.rgba[1], 10 * c.y0);
    EXPECT_EQ(image.rgba[2], 100);
    EXPECT_EQ(image.rgba[3], 255);
    // The first and last pixels together fix both the offset and the size of the crop. In the
    // halves case they are (2, 2) and (3, 2), so red goes from 20 to 30 while green stays at 20.
    const std::size_t last = image.rgba.size() - 4;
    EXPECT_EQ(image.rgba[last], 10 * (c.x0 + c.w - 1));
    EXPECT_EQ(image.rgba[last + 1], 10 * (c.y0 + c.h - 1));
  }
}

TEST(GradedStill, GradesWithTheClipGraphAndSplitsTallFrames) {
  // Tall enough to be graded in bands: every row must come out the same.
  GradedStillJob job = rampJob(270, 480, std::nullopt);
  PrimaryGrade brighter;
  brighter.exposure = 1;
  job.grade.clipGraph = GradeGraph{{testing::gradeNode("n1", brighter)}};
  const RgbaImage image = renderGradedStill(job);
  ASSERT_EQ(image.height, 480);
  const ColorTransform transform = gradedFrameTransform(job.grade);
  // The first row, one further down and the last row are compared with the transform applied
  // directly to the source colour of column 5.
  for (int y : {0, 150, 479}) {
    const Rgb expected = transform({50 / 255.0, (10 * y % 256) / 255.0, 100 / 255.0});
    const std::size_t at = 4 * (std::size_t(y) * 270 + 5);
    EXPECT_EQ(image.rgba[at], std::lround(std::clamp(expected.r, 0.0, 1.0) * 255)) << y;
    EXPECT_EQ(image.rgba[at + 2], std::lround(std::clamp(expected.b, 0.0, 1.0) * 255)) << y;
  }
  // The comparison above would also hold if the grade did nothing, so this shows that the red of
  // 50 really rose.
  EXPECT_GT(image.rgba[20], 50);  // pixel (5, 0)
  // A frame without pixels is refused with an exception instead of giving an empty image.
  EXPECT_THROW(renderGradedStill(rampJob(0, 0, std::nullopt)), std::invalid_argument);
}

}  // namespace
}  // namespace tandrel
