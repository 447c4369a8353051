/*
 * Checks the FFmpeg filters built for video effects, first as exact texts and numbers, then by
 * running them over generated frames and comparing pixels. An effect is applied either whole, with
 * no time condition, or windowed, where an enable expression limits it to a span of the clip. The
 * pixel tests go through effectNodeFilter, which wraps an effect between two named graph labels.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "render/effect_filters.h"
#include "render_test_support.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Size of one raw frame at three bytes per pixel; frame n of a result starts at byte n *
// kFrameBytes.
constexpr size_t kFrameBytes = size_t(testing::kPatternWidth) * testing::kPatternHeight * 3;

EffectClip effectClip(EffectType type, double intensity, int64_t start = 0,
                      int64_t duration = 1000) {
  return {"e", "fx", type, start, duration, intensity};
}

TEST(EffectFilters, ParametersAndTexts) {
  // The block size follows the frame height but does not fall below 2: intensity 0 gives 6 at 1080
  // and 3 at 540, while 100 would give 0.56 and gets 2.
  EXPECT_EQ(pixelateBlockSize(0, 1080), 6);
  EXPECT_EQ(pixelateBlockSize(1, 1080), 40);
  EXPECT_EQ(pixelateBlockSize(0, 540), 3);
  EXPECT_EQ(pixelateBlockSize(0, 100), 2);
  // Posterize runs downwards: a stronger effect leaves fewer levels.
  EXPECT_EQ(posterizeLevels(1), 3);
  EXPECT_EQ(posterizeLevels(0), 8);
  const auto glitch = effectNoiseParams(EffectType::glitch, 0, 1080);
  ASSERT_TRUE(glitch);
  EXPECT_TRUE(glitch->glitch);
  EXPECT_EQ(glitch->shift, 6);
  EXPECT_EQ(glitch->strength, 6);
  EXPECT_EQ(effectNoiseParams(EffectType::filmGrain, 1, 1080)->shift, 0);
  EXPECT_FALSE(effectNoiseParams(EffectType::blur, 1, 1080));

  // The flash ends at 10.350 although its clip runs to 12.000, because the added brightness has
  // fallen to 0 after 0.35 s. Intensities outside 0 to 1 are clamped: 1.7 gives s=0 and -1 gives
  // s=1.
  struct Case {
    EffectClip clip;
    bool whole;
    std::string text;
  } cases[] = {
      {effectClip(EffectType::posterize, 1), true,
       "lutrgb=r='floor(val*3/256)*255/2':g='floor(val*3/256)*255/2':b='floor(val*3/256)*255/2'"},
      {effectClip(EffectType::glitch, 0), true, "rgbashift=rh=-6:gv=3:bh=6,noise=alls=6:allf=t"},
      {effectClip(EffectType::flash, 1, 10000, 2000), false,
       "geq=lum='clip(lum(X,Y)+178.5*max(0,1-(T-10.000)/0.35),0,255)':cb='cb(X,Y)':cr='cr(X,Y)':"
       "a='alpha(X,Y)':enable='between(t,10.000,10.350)'"},
      {effectClip(EffectType::sepia, 0), true,
       "colorchannelmixer=rr=1:rg=0:rb=0:gr=0:gg=1:gb=0:br=0:bg=0:bb=1"},
      {effectClip(EffectType::sepia, 1), true,
       "colorchannelmixer=rr=0.393:rg=0.769:rb=0.189:gr=0.349:gg=0.686:gb=0.168:br=0.272:bg=0.534:"
       "bb=0.131"},
      {effectClip(EffectType::mirror, 1, 500, 500), false, "hflip=enable='between(t,0.500,1.000)'"},
      {effectClip(EffectType::blackWhite, 1.7), true, "hue=s=0"},
      {effectClip(EffectType::blackWhite, -1), false, "hue=s=1:enable='between(t,0.000,1.000)'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(effectFilter(c.clip, c.whole, 1080).value_or("none"), c.text) << c.text;
  // A zoom has no plain filter text; effectNodeFilter builds it, as the zoom test below shows.
  EXPECT_FALSE(effectFilter(effectClip(EffectType::zoomIn, 1), true, 1080));

  const std::string shakeWhole =
      effectNodeFilter(effectClip(EffectType::shake, 1), "a", "b", 1920, 1080, true);
  EXPECT_THAT(shakeWhole, StartsWith("[a]crop="));
  EXPECT_THAT(shakeWhole, Not(HasSubstr("split")));
  // A windowed shake splits the picture: [ba] passes unchanged and the cropped copy is laid over
  // it from 0.500 to 0.800 only. Leaving out the last argument gives this windowed form.
  const std::string shakeWindow =
      effectNodeFilter(effectClip(EffectType::shake, 1, 500, 300), "a", "b", 1920, 1080);
  EXPECT_THAT(shakeWindow, StartsWith("[a]split=2[ba][bb];[bb]crop="));
  EXPECT_THAT(shakeWindow, HasSubstr("[ba][bc]overlay=0:0:enable='between(t,0.500,0.800)'[b]"));
  // A zero duration becomes 0.001 s, so the expression does not divide by zero.
  EXPECT_EQ(zoomInFactor(effectClip(EffectType::zoomIn, 1, 2000, 0)),
            "(1+0.3*clip((t-2.000)/0.001,0,1))");

  // Each effect lands in a different output: shake in the x and y offsets, blur in the filters,
  // the pulse in a per-frame scale. The pulse counts from 1.000, the 1000 ms passed in, and
  // trunc(v/2)*2 keeps sizes even, so 1081 becomes 1080.
  const auto chain =
      clipEffectsChain({ClipEffect{EffectType::shake, 0.5}, ClipEffect{EffectType::blur, 0},
                        ClipEffect{EffectType::zoomPulse, 1}},
                       1000, 2000, 1080);
  EXPECT_EQ(chain.x, "+W*0.02*0.5*sin(t*43)");
  EXPECT_EQ(chain.y, "+H*0.02*0.5*sin(t*31+1.3)");
  EXPECT_EQ(chain.filters, ",gblur=sigma=2");
  EXPECT_EQ(chain.frameScales,
            ",scale=w='trunc(iw*(1+0.12*1*abs(sin((t-1.000)*PI*2)))/2)*2':h='trunc(ih*(1+0.12*1*"
            "abs(sin((t-1.000)*PI*2)))/2)*2':eval=frame");
}

// Every effect runs in FFmpeg whole and windowed. Outside its window a
// windowed effect leaves the picture as the same chain with the effect never
// enabled gives it (a filter that works in planar RGB still converts every
// frame); inside it changes the picture.
struct EffectCase {
  EffectType type;
};

// GoogleTest finds this by its name and prints the effect instead of raw bytes when a case fails.
void PrintTo(const EffectCase& c, std::ostream* out) { *out << nameOf(c.type); }

class EveryEffect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(EveryEffect, RunsWholeAndWindowed) {
  const EffectType type = GetParam().type;
  testing::TempDir dir;
  const auto input = testing::filterFrames(testing::kPatternSource + "[out]", dir.path());
  ASSERT_EQ(input.size(), 30 * kFrameBytes);
  const auto run = [&](const EffectClip& clip, bool whole) {
    return testing::filterFrames(testing::kPatternSource + "[in];" +
                                     effectNodeFilter(clip, "in", "out", testing::kPatternHeight,
                                                      testing::kPatternWidth, whole),
                                 dir.path());
  };
  const auto whole = run(effectClip(type, 1), true);
  EXPECT_EQ(whole.size(), input.size());
  EXPECT_GT(testing::maxDifference(whole, input), 8);
  // Window 400..600 ms: frames 12 to 18.
  const auto windowed = run(effectClip(type, 1, 400, 200), false);
  // This window opens at 5 s, after the one-second pattern has ended, so the effect stays off.
  const auto never = run(effectClip(type, 1, 5000, 200), false);
  ASSERT_EQ(windowed.size(), input.size());
  // Frames 0 to 10 and 19 onwards must match within 1. The frames at the window's edges are not
  // compared, as rounding of times may decide them; frame 13, at 433 ms, lies clearly inside.
  EXPECT_LE(testing::maxDifference(windowed, never, 0, 11 * kFrameBytes), 1);
  EXPECT_LE(testing::maxDifference(windowed, never, 19 * kFrameBytes), 1);
  EXPECT_GT(testing::maxDifference(windowed, never, 13 * kFrameBytes, 14 * kFrameBytes), 8);
}

std::vector<EffectCase> everyEffectType() {
  std::vector<EffectCase> types;
  // Walks the enum values from 0 to letterbox, so an effect declared after letterbox is not run
  // until this bound is moved.
  for (int t = 0; t <= static_cast<int>(EffectType::letterbox); ++t)
    types.push_back({static_cast<EffectType>(t)});
  return types;
}

INSTANTIATE_TEST_SUITE_P(EffectFilters, EveryEffect, ::testing::ValuesIn(everyEffectType()),
                         [](const ::testing::TestParamInfo<EffectCase>& info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // hold only letters, digits and underscores.
                           return std::string(nameOf(info.param.type));
                         });

// The zooms grow a centred square about the frame's centre.
TEST(EffectFilters, ZoomsGrowAboutTheCentre) {
  testing::TempDir dir;
  const std::string square = "color=c=blue:s=" + std::to_string(testing::kPatternWidth) + "x" +
                             std::to_string(testing::kPatternHeight) +
                             ":r=30:d=1,drawbox=x=44:y=86:w=20:h=20:c=white:t=fill,format=yuv420p";
  // Finds the first and last white pixel in the middle row, or -1 and -1 when there is none. Both
  // outer colour bytes must be high, since the blue background has only one of them high.
  const auto whiteRun = [](const std::vector<unsigned char>& frames, int frame) {
    const size_t row = size_t(frame) * kFrameBytes +
                       size_t(testing::kPatternHeight / 2) * testing::kPatternWidth * 3;
    int first = -1;
    int last = -1;
    for (int x = 0; x < testing::kPatternWidth; ++x) {
      if (frames[row + size_t(x) * 3 + 2] > 200 && frames[row + size_t(x) * 3] > 200) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return std::pair{first, last};
  };
  for (const EffectType type : {EffectType::zoomIn, EffectType::zoomPulse}) {
    SCOPED_TRACE(std::string(nameOf(type)));
    const auto frames = testing::filterFrames(
        square + "[in];" +
            effectNodeFilter(effectClip(type, 1), "in", "out", testing::kPatternHeight,
                             testing::kPatternWidth, true),
        dir.path());
    ASSERT_EQ(frames.size(), 30 * kFrameBytes);
    const auto [a0, a1] = whiteRun(frames, 0);
    // The steady zoom is largest in the last frame, 29; frame 7 is at 0.233 s, next to the pulse's
    // peak.
    const int probe = type == EffectType::zoomIn ? 29 : 7;  // the pulse peaks at 0.25 s
    const auto [b0, b1] = whiteRun(frames, probe);
    EXPECT_GE(b1 - b0, a1 - a0 + 2);
    // The sum of both ends is twice the centre, so a tolerance of 2 allows a shift of one pixel.
    EXPECT_NEAR(b0 + b1, a0 + a1, 2);  // same centre
  }
}

}  // namespace
}  // namespace tandrel
