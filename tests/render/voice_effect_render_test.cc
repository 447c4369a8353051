#include <gtest/gtest.h>

#include "render/reel_render_command.h"
#include "render_test_support.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using V = VoicePreset;

// A segment (deep), an overlay video (robot) and an audio clip (cave) each
// carry their voice effect into the rendered sound.
TEST(VoiceEffectRender, SegmentsOverlaysAndAudioClipsGetTheirEffects) {
  testing::TempDir dir;
  ReelRenderRequest request = testing::requestFor({{"clip", 0, 2000}});
  testing::setSettings(request, 0, [](SegmentSettings& s) { s.voiceEffect = {V::deep, 1}; });
  request.composition.tracks = {testing::audioTrack("v1"), testing::audioTrack("music")};
  VideoClip overlay;
  overlay.id = "o";
  overlay.trackId = "v1";
  overlay.path = testing::renderMedia().clip;
  overlay.start = 1200;
  overlay.duration = 400;
  overlay.voiceEffect = {V::robot, 0.5};
  AudioClip music;
  music.id = "m";
  music.trackId = "music";
  music.path = testing::renderMedia().music;
  music.start = 1600;
  music.duration = 400;
  music.voiceEffect = {V::cave, 0.5};
  request.composition.videos = {overlay};
  request.composition.audioClips = {music};

  ReelRenderCommand command;
  testing::render(request, dir.path(), &command);
  const std::string graph = testing::graphOf(command);
  EXPECT_NE(graph.find("asetrate=32036,aresample=48000,atempo=1.498307,"
                       "equalizer=f=150:t=q:w=1:g=4,atrim=0:2.000"),
            std::string::npos)
      << graph;
  EXPECT_NE(graph.find("win_size=512:overlap=0.75,volume=0.8,atrim=0:0.400"), std::string::npos)
      << graph;
  EXPECT_NE(graph.find("aecho=0.8:0.7:210|430:0.425|0.3,atrim=0:0.400"), std::string::npos)
      << graph;

  // The source's 440 Hz tone comes out seven semitones lower where only the
  // segment sounds.
  const auto samples = testing::decodeMonoSamples(dir.path() / "out.mp4", 48000, 0.2, 1.0);
  EXPECT_NEAR(testing::zeroCrossingFrequency(samples, 48000), 293.7, 3);
}

}  // namespace
}  // namespace tandrel
