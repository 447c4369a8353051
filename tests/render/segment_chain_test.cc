/*
 * Pins down the filter and expression texts that the segment stages produce for framing,
 * transforms and timing, mostly by exact comparison, so a change in number format or filter order
 * fails here even if the picture stays the same. The speed curve is tested by value instead:
 * FFmpeg's own evaluator computes the generated expression, and the result is compared with the
 * timeline's table.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/eval.h>
}

#include <cmath>
#include <memory>

#include "fx/pan_position.h"
#include "render/segment_framing.h"
#include "render/segment_timing.h"
#include "render/segment_transform.h"
#include "timeline/placed_segment.h"
#include "timeline/reel_composition.h"
#include "timeline/speed_curve.h"

namespace tandrel {
namespace {

std::string keysText(const std::vector<CropKeyframe>& keys) {
  std::string text;
  for (const auto& k : keys)
    text += "(" + std::to_string(k.time) + "," + std::to_string(k.x).substr(0, 4) + ")";
  return text;
}

TEST(PanKeys, BetweenAndReversed) {
  ReframeSettings reframe;
  reframe.mode = ReframeMode::autoFace;
  // Without keyframes the pan is a single centred key.
  EXPECT_EQ(keysText(panKeysBetween(reframe, 0, 1000)), "(0,0.50)");
  reframe.keyframes = {{1000, 0.2}, {2000, 0.6}, {3000, 1.4}};
  // Before the first key its value holds; 1500 lies halfway between 0.2 and 0.6.
  EXPECT_DOUBLE_EQ(panPositionAt(reframe, 0), 0.2);
  EXPECT_DOUBLE_EQ(panPositionAt(reframe, 1500), 0.4);
  EXPECT_DOUBLE_EQ(panPositionAt(reframe, 9000), 1.0);  // clamped
  // Key times count from the start of the span, and both ends get an interpolated key. At 2500 the
  // value is halfway between 0.6 and the unclamped 1.4, which is 1.00; clamping the key first
  // would have given 0.80.
  EXPECT_EQ(keysText(panKeysBetween(reframe, 1500, 2500)), "(0,0.40)(500,0.60)(1000,1.00)");
  // Reversal mirrors the times within the span, so the value at its end comes first.
  EXPECT_EQ(keysText(reversedPanKeys(reframe, 1500, 2500)), "(0,1.00)(500,0.60)(1000,0.40)");
  ReframeSettings flat;
  flat.keyframes = {{0, 0.3}, {5000, 0.3}};
  // Keys that all hold one value collapse into a single key.
  EXPECT_EQ(keysText(panKeysBetween(flat, 1000, 2000)), "(0,0.30)");
}

TEST(SplitScreenPlan, ClipsRangesToTheSegment) {
  ReframeSettings reframe;
  reframe.mode = ReframeMode::autoFaceMulti;
  SplitScreenLayout layout;
  // Against the span 1000 to 3000, the first range is cut to 1000..1500 and becomes 0..500, the
  // second moves to 1500..1800 and the third falls outside.
  layout.ranges = {{0, 1500}, {2500, 2800}, {5000, 6000}};
  layout.top.keyframes = {{0, 0.2}};
  reframe.split = layout;
  const auto plan = splitScreenPlanBetween(reframe, 1000, 3000);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->ranges.size(), 2u);
  EXPECT_EQ(plan->ranges[0], (std::pair<int64_t, int64_t>{0, 500}));
  EXPECT_EQ(plan->ranges[1], (std::pair<int64_t, int64_t>{1500, 1800}));
  EXPECT_EQ(keysText({plan->top.keyframes.begin(), plan->top.keyframes.end()}), "(0,0.20)");
  // No range touches 3000 to 4000, so there is no plan at all instead of an empty one.
  EXPECT_FALSE(splitScreenPlanBetween(reframe, 3000, 4000));
  // The layout is still set, but only counts in the multi-face mode.
  reframe.mode = ReframeMode::autoFace;
  EXPECT_FALSE(splitScreenPlanBetween(reframe, 1000, 3000));
}

TEST(Framing, Texts) {
  // 0.5625 is 1080/1920, and trunc(.../2)*2 keeps both sides even. A 1920x1080 source is cropped
  // to 606x1080, since 607.5 goes down to the next even number.
  const std::string crop =
      "crop=w='trunc(min(iw,ih*0.562500)/2)*2':h='trunc(min(ih,iw/0.562500)/2)*2'";
  // The centre mode ignores both the pan key and the 0.9 positions.
  EXPECT_EQ(
      reframeFilter("0:v", "r0", ReframeMode::center, {{0, 0.1}}, 0.9, 0.9, std::nullopt, 1080,
                    1920),
      "[0:v]" + crop + ":x='(iw-ow)*0.5000':y='(ih-oh)*0.5000',scale=1080:1920:flags=lanczos[r0]");
  // Manual mode uses the positions, with 1.3 clamped to 1.
  EXPECT_EQ(
      reframeFilter("0:v", "r0", ReframeMode::manual, {{0, 0.1}}, 1.3, 0.25, std::nullopt, 1080,
                    1920),
      "[0:v]" + crop + ":x='(iw-ow)*1.0000':y='(ih-oh)*0.2500',scale=1080:1920:flags=lanczos[r0]");
  // Height 1922 would split into two odd halves of 961; the texts expect 960 and 962, both even
  // and still adding up to the frame. The last filter is enabled only outside the split range.
  SplitScreenLayout plan;
  plan.ranges = {{0, 500}};
  const std::string split =
      reframeFilter("0:v", "r1", ReframeMode::autoFaceMulti, {}, 0.5, 0.5, plan, 1080, 1922);
  EXPECT_NE(split.find("scale=1080:960:flags=lanczos[st"), std::string::npos) << split;
  EXPECT_NE(split.find("scale=1080:962:flags=lanczos[sbo"), std::string::npos) << split;
  EXPECT_NE(split.find("enable='not(between(t,0.000,0.500))'[r1]"), std::string::npos) << split;

  CanvasBackground blur{CanvasFill::blur, 45, std::nullopt};
  EXPECT_DOUBLE_EQ(blurSigma(blur, 1920), 34.56);
  EXPECT_EQ(canvasBlurSuffix(blur, 1920), ",gblur=sigma=34.56:steps=2");
  // Strength 0 adds no blur filter.
  EXPECT_EQ(canvasBlurSuffix({CanvasFill::blur, 0, std::nullopt}, 1920), "");
  EXPECT_EQ(effectiveFill({CanvasFill::image, 45, std::string()}), CanvasFill::color);
  // The expected colour is not the input's own digits: 102030 comes out as 12212f, while black and
  // white below pass unchanged. The top byte does not appear in the text.
  EXPECT_EQ(fitWithCanvasFilter({}, "", "x", "r0", 0xFF102030, 108, 192),
            "[x]scale=108:192:force_original_aspect_ratio=decrease:force_divisible_by=2:flags="
            "lanczos,pad=108:192:(ow-iw)/2:(oh-ih)/2:color=0x12212f[r0]");
  EXPECT_EQ(fillHex(0xFF000000), "000000");
  EXPECT_EQ(fillHex(0xFFFFFFFF), "ffffff");

  ReelComposition composition;
  EXPECT_EQ(backgroundFillFor(composition, "s", ReframeMode::fitBlur).fill, CanvasFill::blur);
  EXPECT_EQ(backgroundFillFor(composition, "s", ReframeMode::fitBlack).fill, CanvasFill::color);
  EXPECT_EQ(renderReframeMode({}), ReframeMode::autoFace);
}

TEST(Transform, TextsAndConditions) {
  SegmentSettings s;
  EXPECT_FALSE(hasTransform(s));
  // Two full turns leave the picture as it is, so they count as no transform.
  s.rotation = 720;
  EXPECT_FALSE(hasTransform(s));
  EXPECT_EQ(rotateFilterSuffix(720), "");
  // 90 degrees is 1.5708 rad; rotw and roth enlarge the output so the turned corners are not cut
  // off.
  EXPECT_EQ(rotateFilterSuffix(90), ",rotate=a=1.5708:c=none:ow=rotw(1.5708):oh=roth(1.5708)");
  s.opacity = 0.5;
  EXPECT_TRUE(hasTransform(s));

  // With a constant scale only the position varies over time: x holds 0.5 before the first key,
  // rises by 0.1 per second (0.55 at 0.5 s) and then holds 0.6.
  const auto constant = keyframedTransformFilter(
      {Keyframe{0, 0.5, 0.5, 1, 1, 0, {}}, Keyframe{1000, 0.6, 0.5, 1, 1, 0, {}}}, 0, 1080, 1);
  EXPECT_EQ(constant.filters, "scale=1080:-2:flags=lanczos,format=rgba");
  EXPECT_EQ(constant.x, "if(lt(t,0.000),0.5,if(lt(t,1.000),0.5+(0.100000)*(t-0.000),0.6))");
  // The first key's scale sets a fixed width of 540, and a second scale filter applies the ratio
  // to it, falling from 1 to 0.5. At 0.5 s the ratio is 0.75, so 405 becomes an even 404.
  // eval=frame is needed because scale otherwise computes its size only once.
  const auto faded = keyframedTransformFilter(
      {Keyframe{0, 0.5, 0.5, 0.5, 0.5, 0, {}}, Keyframe{1000, 0.5, 0.5, 0.25, 0.5, 0, {}}}, 0, 1080,
      2);
  EXPECT_EQ(faded.filters,
            "scale=540:'trunc(ih*540/iw*2/2)*2':flags=lanczos,format=rgba,colorchannelmixer=aa=0.5,"
            "scale=w='trunc(iw*if(lt(t,0.000),1,if(lt(t,1.000),1+(-0.500000)*(t-0.000),0.5))/2)*2':"
            "h='trunc(ih*if(lt(t,0.000),1,if(lt(t,1.000),1+(-0.500000)*(t-0.000),0.5))/2)*2':eval="
            "frame");
}

TEST(Timing, StabilisationSpeedCurveAndFrameSize) {
  StabilizationData one;
  // A single point applies from its time onwards and gives 0 before it. The isnan branch gives 0
  // for a frame without a timestamp.
  one.path = {{500, 0.01, -0.02}};
  EXPECT_EQ(stabilizeOffsetExpr(one, false), "if(isnan(t),0,gte(t,0.500)*0.01000)");
  EXPECT_EQ(stabilizeOffsetExpr(StabilizationData{}, true), "0");
  StabilizationData two;
  two.zoom = 1.1;
  // Pieces are half-open, so at exactly 1 s only the last term counts and the sum is 0.02; if both
  // ends were included it would double to 0.04.
  two.path = {{0, 0, 0}, {1000, 0.02, 0}};
  EXPECT_EQ(stabilizeOffsetExpr(two, false),
            "if(isnan(t),0,(gte(t,0.000)*lt(t,1.000)*(0.00000+0.02000*(t-0.000)))+(gte(t,1.000)*"
            "0.02000))");
  EXPECT_EQ(balancedSum({"a", "b", "c"}), "(a)+((b)+(c))");
  // The first argument is the shorter side: the width in portrait, the height in landscape. For
  // 4:5, 720 gives 900.
  EXPECT_EQ(outputFrameSize(1080, ReelAspect::portrait9x16), (std::pair<int, int>{1080, 1920}));
  EXPECT_EQ(outputFrameSize(1080, ReelAspect::landscape16x9), (std::pair<int, int>{1920, 1080}));
  EXPECT_EQ(outputFrameSize(720, ReelAspect::portrait4x5), (std::pair<int, int>{720, 900}));
}

// The expression's value at T (seconds), evaluated by FFmpeg's own parser.
double evalPtsExpr(const std::string& expr, double t) {
  // The list ends with a null pointer, and each name takes the value at the same index.
  const char* names[] = {"T", nullptr};
  const double values[] = {t};
  // A NaN fails the later EXPECT_NEAR, so a broken expression cannot pass as a number.
  double out = NAN;
  const int error = av_expr_parse_and_eval(&out, expr.c_str(), names, values, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, 0, nullptr);
  EXPECT_GE(error, 0) << expr;
  return out;
}

// The output time the table gives a source offset: linear inside each 48th.
double tableTimeMs(const SpeedCurveTable& table, double spanMs, double offsetMs) {
  const double piece = spanMs / 48;
  // The cap at 47 keeps d + 1 within the table's last entry, 48, when the offset is the whole
  // span. With a span of 4800 a piece is 100 ms, so offset 250 lies halfway between entries 2 and
  // 3.
  const int d = std::min(47, static_cast<int>(offsetMs / piece));
  return table[d] + (table[d + 1] - table[d]) * (offsetMs - d * piece) / piece;
}

// The render's setpts maps source time to output time as the timeline's own
// table does, at piece bounds, inside pieces and at both ends.
TEST(Timing, SpeedCurvePtsFollowsTheTimelinesTable) {
  for (auto [curve, spanMs, speed] :
       {std::tuple{SpeedCurve::montage, 4800.0, 1.0}, std::tuple{SpeedCurve::bullet, 3000.0, 2.0},
        std::tuple{SpeedCurve::flashIn, 1234.0, 0.5}}) {
    SCOPED_TRACE(static_cast<int>(curve));
    PlacedSegment placed;
    // A start other than 0 shows that T counts from the start of the segment, as the offsets below
    // do, and not from the start of the source.
    placed.segment.startMs = 1000;
    placed.segment.endMs = 1000 + static_cast<int64_t>(spanMs);
    placed.curveTable =
        std::make_shared<const SpeedCurveTable>(speedCurveTimeTable(curve, spanMs, speed));
    const SpeedCurveTable& table = *placed.curveTable;
    const std::string expr = speedCurvePtsExpr(placed);
    // Whole multiples of spanMs / 48 hit piece bounds, the fractional ones land inside pieces, and
    // the last offset is 1 ms before the end.
    for (double offset : {0.0, spanMs / 48, spanMs * 7.5 / 48, spanMs * 0.37, spanMs * 0.5,
                          spanMs * 23.25 / 48, spanMs * 0.81, spanMs * 47.5 / 48, spanMs - 1}) {
      // The expression works in seconds and the table in milliseconds, hence both factors of 1000.
      EXPECT_NEAR(evalPtsExpr(expr, offset / 1000) * 1000, tableTimeMs(table, spanMs, offset), 0.5)
          << "at " << offset << " ms of " << spanMs;
    }
  }
  // Without a curve table the time passes through unchanged.
  EXPECT_EQ(speedCurvePtsExpr(PlacedSegment{}), "T");
}

}  // namespace
}  // namespace tandrel
