/*
 * Checks the beauty filter first as text, then as a picture. The first test compares pieces of the
 * generated ffmpeg filter text and the expressions that place a face over time. The second runs
 * the whole text over a test pattern and compares frame 0, byte by byte, with the same pattern
 * unfiltered. Both build their faces as tracks of timed ellipses, in fractions of the frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fx/face_track.h"
#include "render/beauty_filter.h"
#include "render_test_support.h"
#include "support/test_support.h"
#include "timeline/clip_records.h"

namespace tandrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Two equal keys, at 0 and 1000 ms, hold the ellipse in place; equal values also collapse to a
// plain constant in the expressions.
FaceEllipseTrack still(double cx, double cy, double rx, double ry) {
  return {{{0, {cx, cy, rx, ry}}, {1000, {cx, cy, rx, ry}}}};
}

FaceTrackSet faceSet(std::vector<FaceEllipseTrack> tracks, int width, int height,
                     double medianHeight = 0.2) {
  return {std::move(tracks), width, height, medianHeight};
}

TEST(BeautyFilter, Texts) {
  EXPECT_DOUBLE_EQ(smoothingOpacity(100), 0.85);
  // Strength scales 0.85 linearly: 40 / 100 × 0.85 = 0.34. Anything above 100 is held at 100, so
  // 250 gives 0.85 again.
  EXPECT_DOUBLE_EQ(smoothingOpacity(40), 0.34);
  EXPECT_DOUBLE_EQ(smoothingOpacity(250), 0.85);
  // A full HD frame is smoothed at half size, while a frame already at 540 × 960 keeps its size.
  EXPECT_EQ(smoothingWorkSize(1080, 1920), std::make_pair(540, 960));
  EXPECT_EQ(smoothingWorkSize(540, 960), std::make_pair(540, 960));

  const BeautySettings smoothOnly{60, 0, 0};
  const auto big =
      beautyFilter(smoothOnly, 2000, faceSet({still(0.5, 0.3, 0.1, 0.05)}, 1080, 1920, 0), 30, "in",
                   "out", false, "3");
  ASSERT_TRUE(big);
  // The last argument, "3", is part of each label, which keeps several beauty filters in one graph
  // apart.
  EXPECT_THAT(*big,
              HasSubstr("[bk3]scale=540:960,bilateral=sigmaS=1:sigmaR=0.1,scale=1080:1920[bb3]"));
  EXPECT_THAT(*big, HasSubstr("[bm3]format=yuva420p[bf3]"));
  // The 2000 ms clip gets a black source 0.1 s longer than itself. The canvas is 320 wide, and 320
  // × 1920 / 1080 = 568.9 becomes 568.
  EXPECT_THAT(*big, HasSubstr("color=black:s=320x568:r=30:d=2.100"));
  EXPECT_THAT(*big, HasSubstr(")'[es3_0];[es3_0]scale="));
  EXPECT_THAT(*big, Not(HasSubstr("split=1")));

  const auto small = beautyFilter(smoothOnly, 1000, faceSet({still(0.5, 0.3, 0.1, 0.05)}, 540, 960),
                                  30, "in", "out", false, "0");
  // The work size equals the frame here, so bilateral follows the label directly, with no scaling
  // before it.
  EXPECT_THAT(*small, HasSubstr("[bk0]bilateral="));

  EXPECT_FALSE(beautyFilter({}, 1000, faceSet({still(0.5, 0.5, 0.1, 0.1)}, 108, 192), 30, "in",
                            "out", false, "0"));
  EXPECT_FALSE(beautyFilter({50, 0, 0}, 1000, faceSet({}, 108, 192), 30, "in", "out", false, "0"));

  // An absent face is parked far outside the canvas.
  const FaceDisc absent = faceEllipseExprs(still(0.5, 0.5, 0, 0), 1000, 568, false);
  // A radius of 0 is below 0.003, which selects -9999. The other branch is the left edge, centre
  // minus radius, on the 320 wide canvas.
  EXPECT_EQ(absent.x, "if(lt(0,0.003),-9999,320*((0.5)-(0)))");
  // Reversed keys are mirrored in time.
  const FaceEllipseTrack moving{{{0, {0.2, 0.5, 0.1, 0.1}}, {1000, {0.8, 0.5, 0.1, 0.1}}}};
  // Mirrored, the key at 1000 ms lands at 0, so the track starts from 0.8 instead of 0.2.
  EXPECT_THAT(faceEllipseExprs(moving, 1000, 568, true).x, HasSubstr("lt(t,0.000)*0.8"));
  EXPECT_EQ(timedValueExpr({{0, 0.3}, {500, 0.3}}), "0.3");
  EXPECT_EQ(timedValueExpr({}), "0");
}

// Beautify changes the picture inside the faces only, for one face, two
// faces and a reversed segment.
TEST(BeautyFilter, RunsInsideTheFacesOnly) {
  constexpr int W = testing::kPatternWidth;
  constexpr int H = testing::kPatternHeight;
  const FaceEllipseTrack moving{{{0, {0.3, 0.3, 0.15, 0.08}}, {1000, {0.7, 0.3, 0.15, 0.08}}}};
  struct Case {
    const char* name;
    std::vector<FaceEllipseTrack> faces;
    bool reversed;
    std::vector<std::pair<double, double>> centresAtFrame0;  // where the faces are
  } cases[] = {
      {"one face", {still(0.5, 0.3, 0.2, 0.1)}, false, {{0.5, 0.3}}},
      {"two faces",
       {still(0.5, 0.25, 0.2, 0.1), still(0.5, 0.75, 0.2, 0.1)},
       false,
       {{0.5, 0.25}, {0.5, 0.75}}},
      {"reversed", {moving}, true, {{0.7, 0.3}}},
  };
  testing::TempDir dir;
  const auto input = testing::filterFrames(testing::kPatternSource + "[out]", dir.path());
  const size_t frameBytes = size_t(W) * H * 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text =
        beautyFilter({100, 60, 60}, 1000, faceSet(c.faces, W, H), 30, "in", "out", c.reversed, "0");
    ASSERT_TRUE(text);
    const auto out = testing::filterFrames(testing::kPatternSource + "[in];" + *text, dir.path());
    ASSERT_EQ(out.size(), input.size());
    int outside = 0;
    int inside = 0;
    for (size_t p = 0; p < frameBytes; ++p) {  // frame 0
      // Three bytes make a pixel, so p / 3 is the pixel's index: its remainder by W is the column,
      // its quotient the row.
      const double x = double(p / 3 % W) / W;
      const double y = double(p / 3 / W) / H;
      const int d = std::abs(int(out[p]) - int(input[p]));
      bool near = false;
      bool core = false;
      for (const auto& [cx, cy] : c.centresAtFrame0) {
        const double rx = c.faces.front().keys.front().ellipse.rx;
        const double ry = c.faces.front().keys.front().ellipse.ry;
        // For rx 0.2, near reaches 0.26 from the centre and core 0.08. Pixels between the two are
        // held to neither limit, as the effect may fade there.
        near = near || (std::abs(x - cx) < rx + 0.06 && std::abs(y - cy) < ry + 0.04);
        core = core || (std::abs(x - cx) < rx * 0.4 && std::abs(y - cy) < ry * 0.4);
      }
      if (!near) outside = std::max(outside, d);
      if (core) inside = std::max(inside, d);
    }
    EXPECT_LE(outside, 1);
    EXPECT_GT(inside, 10);
  }
}

}  // namespace
}  // namespace tandrel
