/*
 * Renders small reels with the real render pipeline and checks the files that come out. Each case
 * pairs a list of source spans with an optional change to the request, so one test body covers
 * gaps, transitions, speed, reversal, reframing, transforms and audio mixing. The body builds a
 * request from the spans, applies the change, renders into a temporary folder and probes the
 * result. The expected length comes from the command the render fills in, while size, pixel
 * format, colour and sound format are the same fixed values for every case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "render/reel_render_command.h"
#include "render_test_support.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using testing::audioTrack;
using testing::probeRendered;
using testing::render;
using testing::renderMedia;
using testing::requestFor;
using testing::setSettings;

// The times are milliseconds. Every clip made here lands on the track id "music" whatever its
// role, so a case that sets track gain or pan affects its voice-over and effect clips through the
// same id.
AudioClip audioClip(const std::string& id, AudioRole role, int64_t start, int64_t duration) {
  AudioClip c;
  c.id = id;
  c.path = renderMedia().music;
  c.role = role;
  c.trackId = "music";
  c.start = start;
  c.duration = duration;
  return c;
}

struct ReelCase {
  const char* name;
  std::vector<std::tuple<std::string, int64_t, int64_t>> spans;
  // Null when the plain request is already the case, so callers test it before the call.
  std::function<void(ReelRenderRequest&)> change;
};

// The lambdas capture nothing and look up the media paths only when they are called. Building this
// list for test registration therefore makes no media; that waits until a case runs.
std::vector<ReelCase> reelCases() {
  const auto reversed = [](ReelRenderRequest& r) {
    setSettings(r, 0, [](SegmentSettings& s) { s.reversed = true; });
  };
  return {
      {"OneSegment", {{"clip", 0, 1000}}, nullptr},
      {"Gap",
       {{"clip", 0, 600}, {"clip", 600, 1200}},
       [](ReelRenderRequest& r) {
         // Gaps are keyed by segment id, while setSettings takes an index: "s1" is the second of
         // the two spans, the same segment as index 1.
         r.composition.gaps = std::map<std::string, int64_t>{{"s1", 500}};
       }},
      {"FadeThenCut",
       {{"clip", 0, 1000}, {"clip", 0, 1000}, {"mute", 0, 600}},
       [](ReelRenderRequest& r) {
         // Only index 1 gets the transition, so the join to index 2 stays a plain cut. CutThenFade
         // below has the two kinds of join in the opposite order.
         setSettings(r, 1, [](SegmentSettings& s) {
           s.transition = TransitionType::fade;
           s.transitionMs = 400;
         });
       }},
      {"CutThenFade",
       {{"clip", 0, 600}, {"clip", 0, 1000}, {"clip", 500, 1500}},
       [](ReelRenderRequest& r) {
         setSettings(r, 2, [](SegmentSettings& s) {
           s.transition = TransitionType::slideLeft;
           s.transitionMs = 300;
         });
       }},
      {"SpeedWithHold",
       {{"clip", 0, 1600}},
       [](ReelRenderRequest& r) {
         setSettings(r, 0, [](SegmentSettings& s) {
           s.speed = 2;
           s.holdMs = 500;
         });
       }},
      {"SpeedCurve",
       {{"clip", 0, 1500}},
       [](ReelRenderRequest& r) {
         setSettings(r, 0, [](SegmentSettings& s) { s.speedCurve = SpeedCurve::montage; });
       }},
      {"ReverseInTheGraph", {{"clip", 200, 1200}}, reversed},
      {"ReverseFromAFile",
       {{"clip", 200, 1200}},
       [](ReelRenderRequest& r) {
         setSettings(r, 0, [](SegmentSettings& s) {
           s.reversed = true;
           // The ordinary clip stands in for a reversed file. That is enough here because the test
           // looks at length and format, not at which picture is shown when.
           s.reversedPath = renderMedia().clip;
         });
       }},
      {"FitColour",
       {{"clip", 0, 800}},
       [](ReelRenderRequest& r) { r.reel.reframe = ReframeMode::fitBlack; }},
      {"FitBlur",
       {{"clip", 0, 800}},
       [](ReelRenderRequest& r) { r.reel.reframe = ReframeMode::fitBlur; }},
      {"FitImage",
       {{"clip", 0, 800}},
       [](ReelRenderRequest& r) {
         r.reel.reframe = ReframeMode::fitBlack;
         r.composition.canvasBackground =
             CanvasBackground{CanvasFill::image, 30, renderMedia().image};
       }},
      {"SplitScreen",
       {{"clip", 0, 1000}},
       [](ReelRenderRequest& r) {
         r.reel.reframe = ReframeMode::autoFaceMulti;
         r.cropPaths["s0"] = {{0, 0.2}, {1000, 0.8}};
         SplitScreenLayout plan;
         // The split covers 200 to 700 ms of a 1000 ms segment, so the picture has to change
         // layout twice: single crop, split, then single crop again for the last 300 ms.
         plan.ranges = {{200, 700}};
         plan.top.keyframes = {{0, 0.3}};
         // The last keyframe at 800 ms lies beyond the end of the split range at 700 ms, so the
         // bottom half is still moving when the split ends.
         plan.bottom.keyframes = {{0, 0.6}, {800, 0.9}};
         r.splitPlans["s0"] = plan;
       }},
      {"StaticTransform",
       {{"clip", 0, 800}},
       [](ReelRenderRequest& r) {
         setSettings(r, 0, [](SegmentSettings& s) {
           s.scale = 0.7;
           s.rotation = 15;
           s.opacity = 0.8;
           s.offsetX = 0.1;
         });
       }},
      {"KeyedTransformOnABlurredCanvas",
       {{"clip", 0, 1000}},
       [](ReelRenderRequest& r) {
         setSettings(r, 0, [](SegmentSettings& s) {
           s.canvasBackground = CanvasBackground{CanvasFill::blur, 40, std::nullopt};
           // The first keyframe carries an easing and the last has none. The last one sits at 900
           // ms of a 1000 ms segment, which leaves 100 ms after the final key to be filled as
           // well.
           s.keyframes = {Keyframe{0, 0, 0, 1, 1, 0, Easing::forPreset(EasePreset::easeInOut)},
                          Keyframe{900, 0.1, -0.1, 0.6, 0.5, 30, {}}};
         });
       }},
      {"SilentSourceHiddenMainTrack",
       {{"mute", 0, 800}, {"clip", 0, 700}},
       [](ReelRenderRequest& r) { r.composition.mainTrack.hidden = true; }},
      {"RemixedKeyedAndFadedClips",
       {{"clip", 0, 2000}},
       [](ReelRenderRequest& r) {
         r.composition.tracks = {audioTrack("music")};
         // The three clips overlap on one track: 0 to 1500, 300 to 1300 and 500 to 1300 ms. From
         // 500 to 1300 ms all of them have to be mixed together.
         AudioClip remix = audioClip("m", AudioRole::music, 0, 1500);
         remix.remixPieces = {{0, 600}, {1000, 1600}, {2000, 2600}};
         AudioClip keyed = audioClip("k", AudioRole::sfx, 300, 1000);
         keyed.volumeKeyframes = {{0, 0.2}, {500, 1}, {900, 0.4}};
         AudioClip faded = audioClip("f", AudioRole::sfx, 500, 800);
         faded.fadeIn = 300;
         faded.fadeOut = 5000;  // longer than the clip
         r.composition.audioClips = {remix, keyed, faded};
       }},
      {"DuckingUnderVoiceOverNormalized",
       {{"clip", 0, 2000}, {"clip", 0, 1500}},
       [](ReelRenderRequest& r) {
         Track music = audioTrack("music");
         music.pan = -0.5;
         music.gain = 0.8;
         r.composition.tracks = {music};
         r.composition.audioMix.ducking = true;
         r.composition.audioMix.cutFades = true;
         r.composition.audioMix.speechEnhance = 0.5;
         // The voice-over runs from 400 to 1200 ms. It meets the first music clip alone at first
         // and both music clips from 1000 to 1200 ms, so ducking has to cope with overlapping
         // music.
         r.composition.audioClips = {audioClip("m1", AudioRole::music, 0, 3000),
                                     audioClip("m2", AudioRole::music, 1000, 1000),
                                     audioClip("v", AudioRole::voiceOver, 400, 800)};
       }},
      {"AnAudioFileWithoutSoundIsLeftOut",
       {{"clip", 0, 800}},
       [](ReelRenderRequest& r) {
         AudioClip silent = audioClip("x", AudioRole::music, 0, 500);
         silent.path = renderMedia().mute;
         r.composition.audioClips = {silent};
         // The request learns through this callback which files have sound. It answers false for
         // the mute file alone, so the clip above is the one to be dropped.
         r.fileHasAudio = [](const std::string& path) { return path != renderMedia().mute; };
       }},
  };
}

// GoogleTest finds this by argument-dependent lookup and prints the case name with a failure;
// without it the parameter would be shown as raw bytes.
void PrintTo(const ReelCase& c, std::ostream* out) { *out << c.name; }

class ReelRenderCase : public ::testing::TestWithParam<ReelCase> {};

// Every reel renders, lasts its length within a frame, and comes out as
// 108×192 yuv420p BT.709 limited range with 48 kHz stereo sound.
TEST_P(ReelRenderCase, RendersWithItsLengthAndFormat) {
  const ReelCase& c = GetParam();
  testing::TempDir dir;
  ReelRenderRequest request = requestFor(c.spans);
  // OneSegment has a null change, and calling an empty std::function would throw.
  if (c.change) c.change(request);
  ReelRenderCommand command;
  render(request, dir.path(), &command);
  const auto file = probeRendered(dir.path() / "out.mp4");
  // The tolerance is one frame at 30 fps plus a millisecond, about 0.034 s: a command of 1000 ms
  // accepts a file of roughly 0.966 to 1.034 s.
  EXPECT_NEAR(file.durationSeconds, command.totalMs / 1000.0, 1.0 / 30 + 0.001);
  EXPECT_EQ(file.width, 108);
  EXPECT_EQ(file.height, 192);
  EXPECT_EQ(file.pixFmt, "yuv420p");
  EXPECT_EQ(file.colorSpace, "bt709");
  EXPECT_EQ(file.colorRange, "tv");
  EXPECT_EQ(file.sampleRate, 48000);
  EXPECT_EQ(file.channels, 2);
}

INSTANTIATE_TEST_SUITE_P(ReelRender, ReelRenderCase, ::testing::ValuesIn(reelCases()),
                         [](const ::testing::TestParamInfo<ReelCase>& info) {
                           // The name becomes part of the test name, so it has to be unique and
                           // made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tandrel
