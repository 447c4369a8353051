/*
 * Renders two-segment reels with many looks switched on, then checks the filter graph's text and
 * the size and length of the rendered file. Most of the expected substrings run from the end of
 * one stage, through its label, into the start of the next, so a stage that moves breaks the
 * match. A grade is put on the request in two parts, the graph itself and the LUT files baked from
 * it, and both must be there before the render.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "color/grade_pass.h"
#include "color/lut_bake.h"
#include "render/reel_render_command.h"
#include "render/source_colour.h"
#include "render_test_support.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using ::testing::HasSubstr;
using testing::requestFor;
using testing::setSettings;

// Built afresh by each caller, so the graph set on the request and the one baked into LUTs have
// equal values. The glow at 0.7 opacity adds a node that is blended only in part.
GradeGraph strongGrade() {
  PrimaryGrade p;
  p.exposure = 0.5;
  GlowEffect glow;
  return GradeGraph{{GradeNode{"p", p, "", true, 1, std::nullopt},
                     GradeNode{"g", glow, "", true, 0.7, std::nullopt}}};
}

void bakeInto(ReelRenderRequest& r, const GradeGraph& graph, const std::string& prefix,
              const std::filesystem::path& folder) {
  r.lutFiles.merge(testing::bakeGradeLuts(graph, prefix, folder));
}

// A segment's cleaning, looks, grade, effects and beautify, and the
// timeline grade, render in one graph in their order.
TEST(SegmentLooks, RenderInOrder) {
  // Holds both the LUT files and the rendered output, so it must live until the probe is done.
  testing::TempDir dir;
  ReelRenderRequest r = requestFor({{"clip", 0, 1000}, {"clip", 500, 1500}});
  setSettings(r, 0, [](SegmentSettings& s) {
    s.denoise = 0.3;
    s.beauty = {50, 40, 30};
    s.stabilization = StabilizationData{
        0.5, 1.1, {StabilizationPoint{0, 0.01, 0}, StabilizationPoint{900, -0.01, 0.01}}};
    // Minimum and maximum pairs for red, green and blue: 0.05 and 0.95 become rimin and rimax
    // below.
    s.levels = {0.05, 0.95, 0, 1, 0, 1};
    s.filter = FilterPreset::cinematic;
    s.shadows = 0.2;
    s.sharpen = 0.5;
    s.zoomEnd = 1.2;
    s.effects = {ClipEffect{EffectType::vignette, 1}, ClipEffect{EffectType::zoomIn, 0.5}};
    s.gradeGraph = strongGrade();
  });
  setSettings(r, 1, [](SegmentSettings& s) {
    s.scale = 0.8;
    s.effects = {ClipEffect{EffectType::shake, 1}};
  });
  r.faceTracks["s0"] = FaceTrackSet{{FaceEllipseTrack{{{0, {0.5, 0.4, 0.2, 0.1}}}}}, 320, 240, 0.2};
  bakeInto(r, strongGrade(), "c0", dir.path());
  r.composition.gradeGraph = strongGrade();
  bakeInto(r, strongGrade(), "tl", dir.path());

  ReelRenderCommand command;
  const auto file = testing::render(r, dir.path(), &command);
  const std::string graph = testing::graphOf(command);
  EXPECT_THAT(graph, HasSubstr("[0:v]nlmeans=s=5.2:p=3:r=9[dn0];[dn0]scale=320:240"));
  EXPECT_THAT(graph, HasSubstr("[bt0]crop="));  // stabilisation after beautify
  EXPECT_THAT(graph,
              HasSubstr(std::string(kBt709ToRgb) +
                        ",colorlevels=rimin=0.05:rimax=0.95:gimin=0:gimax=1:bimin=0:bimax=1," +
                        kRgbToBt709 + ",format=yuv420p,lutyuv="));
  EXPECT_THAT(graph, HasSubstr("unsharp=lx=5:ly=5:la=0.5:cx=5:cy=5:ca=0[cg0];[cg0]" +
                               std::string(kBt709ToRgb) + ",format=gbrp"));
  EXPECT_THAT(graph, HasSubstr("format=yuv420p[vb0];[vb0]vignette=angle=0.8[ve0_0];[ve0_0]split"));
  // The width is cut to an even number: 108 * 0.9 = 97.2 gives 96.
  EXPECT_THAT(graph, HasSubstr("[vb1]crop=w='trunc(iw*0.9/2)*2'"));
  EXPECT_THAT(graph, HasSubstr(",scale=108:192,setsar=1[vx1]"));
  EXPECT_THAT(graph, HasSubstr("[vj]" + std::string(kBt709ToRgb) + ",format=gbrp[tlg0]"));
  const auto probed = testing::probeRendered(file);
  EXPECT_EQ(probed.width, 108);
  // Two segments of 1000 ms each, joined without a gap.
  EXPECT_NEAR(probed.durationSeconds, 2.0, 0.1);
}

// Segment effects that crop and scale keep the frame joinable with the next
// segment.
TEST(SegmentLooks, ShakenSegmentJoinsTheNext) {
  testing::TempDir dir;
  ReelRenderRequest r = requestFor({{"clip", 0, 600}, {"clip", 600, 1200}});
  setSettings(r, 0, [](SegmentSettings& s) {
    s.effects = {ClipEffect{EffectType::shake, 1}, ClipEffect{EffectType::pixelate, 1}};
  });
  const auto probed = testing::probeRendered(testing::render(r, dir.path()));
  EXPECT_NEAR(probed.durationSeconds, 1.2, 0.1);
}

}  // namespace
}  // namespace tandrel
