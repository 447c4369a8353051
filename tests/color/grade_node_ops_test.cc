/*
 * Covers the window a mask has at a given time and the helpers that number and replace nodes. A
 * mask's keyframes move and resize its window, while shape, angle, feather and inversion come from
 * the window itself. The node helpers work by id, which may occur more than once in a graph.
 */
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/grade_fixtures.h"

#include "color/grade_graph.h"
#include "color/node_mask.h"

namespace tandrel {
namespace {

using testing::bentCurves;
using testing::brighterPrimary;
using testing::gradeNode;

// Both keys differ from the window's own position and size, so a result that ignored the keys
// would be noticed. The height falls while the other values rise.
NodeMask keyedEllipse() {
  NodeMask mask;
  mask.window = PowerWindow{.shape = MaskShape::ellipse,
                            .x = 0.5,
                            .y = 0.5,
                            .w = 0.6,
                            .h = 0.6,
                            .angle = 30,
                            .feather = 0.1,
                            .inverted = true};
  mask.keyframes = {{0, 0.2, 0.3, 0.4, 0.5}, {1000, 0.6, 0.7, 0.8, 0.1}};
  return mask;
}

TEST(WindowAtTest, FollowsKeyframesLinearlyAndHoldsOutside) {
  const NodeMask mask = keyedEllipse();
  struct Case {
    int64_t t;
    double x, y, w, h;
  };
  // At 250 a quarter of the way is done: x = 0.2 + 0.25 × 0.4 = 0.3 and h = 0.5 - 0.25 × 0.4 =
  // 0.4. Before the first key and after the last one the nearest key holds.
  for (const Case& c :
       {Case{0, 0.2, 0.3, 0.4, 0.5}, Case{250, 0.3, 0.4, 0.5, 0.4}, Case{-100, 0.2, 0.3, 0.4, 0.5},
        Case{1000, 0.6, 0.7, 0.8, 0.1}, Case{1500, 0.6, 0.7, 0.8, 0.1}}) {
    SCOPED_TRACE(c.t);
    const auto window = windowAt(mask, c.t);
    ASSERT_TRUE(window);
    EXPECT_NEAR(window->x, c.x, 1e-12);
    EXPECT_NEAR(window->y, c.y, 1e-12);
    EXPECT_NEAR(window->w, c.w, 1e-12);
    EXPECT_NEAR(window->h, c.h, 1e-12);
    // Never keyframed: always the window's own.
    EXPECT_EQ(window->shape, MaskShape::ellipse);
    EXPECT_EQ(window->angle, 30);
    EXPECT_EQ(window->feather, 0.1);
    EXPECT_TRUE(window->inverted);
  }
}

TEST(WindowAtTest, KeysSharingATimeAndMasksWithoutWindow) {
  NodeMask mask = keyedEllipse();
  mask.keyframes = {{0, 0.1, 0.1, 0.1, 0.1},
                    {500, 0.2, 0.2, 0.2, 0.2},
                    {500, 0.9, 0.9, 0.9, 0.9},
                    {1000, 0.4, 0.4, 0.4, 0.4}};
  EXPECT_NEAR(windowAt(mask, 500)->x, 0.2, 1e-12);  // the first key at or after t
  // Past the shared time the second key at 500 is the start: halfway from 0.9 to 0.4 is 0.65.
  EXPECT_NEAR(windowAt(mask, 750)->x, 0.65, 1e-12);
  NodeMask still = keyedEllipse();
  still.keyframes = {};
  // Without keys the window is returned unchanged at whatever time is asked for.
  EXPECT_EQ(windowAt(still, 12345), still.window);
  NodeMask qualifierOnly;
  qualifierOnly.qualifier = ColorQualifier{};
  qualifierOnly.keyframes = {{0, 0.2, 0.2, 0.2, 0.2}};
  // Keys alone do not create a window.
  EXPECT_FALSE(windowAt(qualifierOnly, 0));
}

// Gaps are filled first: with n1 and n3 taken the next id is n2. An id of another form, such as x,
// takes up no number.
TEST(GradeNodeOpsTest, NextIdTakesTheSmallestFreeNumber) {
  EXPECT_EQ(nextGradeNodeId({}), "n1");
  EXPECT_EQ(nextGradeNodeId({{gradeNode("n1", brighterPrimary())}}), "n2");
  EXPECT_EQ(nextGradeNodeId({{gradeNode("n1", brighterPrimary()), gradeNode("n3", bentCurves())}}),
            "n2");
  EXPECT_EQ(nextGradeNodeId({{gradeNode("n2", brighterPrimary()), gradeNode("x", bentCurves())}}),
            "n1");
}

TEST(GradeNodeOpsTest, ReplaceNodeSwapsEveryNodeOfTheIdInPlace) {
  const GradeGraph graph{{gradeNode("n1", brighterPrimary()), gradeNode("n2", bentCurves()),
                          gradeNode("n1", bentCurves())}};
  GradeNode changed = gradeNode("n1", bentCurves());
  changed.opacity = 0.5;
  const GradeGraph replaced = replaceNode(graph, changed);
  ASSERT_EQ(replaced.nodes.size(), 3u);
  EXPECT_EQ(replaced.nodes[0], changed);
  EXPECT_EQ(replaced.nodes[1], graph.nodes[1]);
  EXPECT_EQ(replaced.nodes[2], changed);
  const GradeGraph untouched = replaceNode(graph, gradeNode("n9", bentCurves()));
  // An id that is not found returns a graph that shares its node storage with the input, so
  // nothing was copied.
  EXPECT_TRUE(untouched.nodes.sharesWith(graph.nodes));
}

}  // namespace
}  // namespace tandrel
