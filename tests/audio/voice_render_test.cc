/*
 * Checks the voice filter text used for rendering, first as strings and then by running it through
 * FFmpeg. The render form starts with a comma so it can be appended to an existing chain, and it
 * ends by trimming to the clip's length. The FFmpeg tests put a 440 Hz sine through that text,
 * decode the result and measure its length and pitch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/voice_filters.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using V = VoicePreset;

constexpr int kRate = 48000;

// A second of a 440 Hz sine after the render's voice text, as mono samples.
std::vector<float> renderedSine(const VoiceEffect& effect, const testing::TempDir& dir) {
  const auto out = dir / "out.wav";
  // The filter text supplies its own leading comma, or is empty for a normal voice, so it can
  // follow aresample directly. The 1000 ms passed here matches the one-second source.
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1",
                          "-af", "aresample=48000" + voiceEffectFilter(effect, 1000), "-c:a",
                          "pcm_f32le", out.string()});
  return testing::decodeMonoSamples(out, kRate);
}

// The tone's frequency away from both ends.
double toneFrequency(const std::vector<float>& samples) {
  // A tenth of a second, 4800 samples, is cut from each end, so the input must hold at least 9600
  // samples for the range to be valid.
  const std::vector<float> middle(samples.begin() + kRate / 10, samples.end() - kRate / 10);
  return testing::zeroCrossingFrequency(middle, kRate);
}

TEST(VoiceRender, RenderAndPlayerTexts) {
  struct Case {
    VoiceEffect effect;
    int64_t durationMs;
    const char* render;
  };
  // A normal voice adds nothing, not even the trim. For the others the length is written in
  // seconds, 1234 ms as 1.234, and a zero or negative length becomes 0.001 so the trim never has
  // an empty range.
  for (const auto& c : {
           Case{{}, 2500, ""},
           Case{{V::deep, 0.5},
                2500,
                ",asetrate=37013,aresample=48000,atempo=1.296840,equalizer=f=150:t=q:w=1:g=3,"
                "atrim=0:2.500"},
           Case{{V::cave, 1}, 0, ",aecho=0.8:0.7:300|600:0.6|0.45,atrim=0:0.001"},
           Case{{V::chipmunk, 1.5},
                1234,
                ",asetrate=80726,aresample=48000,atempo=0.594604,atrim=0:1.234"},
           Case{{V::radio, -3},
                -50,
                ",highpass=f=200,lowpass=f=5000,equalizer=f=1500:t=q:w=1:g=4,volume=1.5,"
                "asoftclip=type=tanh,atrim=0:0.001"},
       }) {
    EXPECT_EQ(voiceEffectFilter(c.effect, c.durationMs), c.render) << textOf(c.effect);
  }
  EXPECT_EQ(voiceEffectPlayerFilter({V::robot, 0.1}),
            "lavfi=[aresample=48000,afftfilt=real='hypot(re,im)*sin(0)':"
            "imag='hypot(re,im)*cos(0)':win_size=512:overlap=0.75,volume=0.8]");
  EXPECT_EQ(playerAudioFilterText({}, 0.5), "lavfi=[pan=stereo|c0=0.500*c0|c1=1.000*c1]");
}

TEST(VoiceRender, TextFormShowsTheStoredIntensity) {
  // The text shows the intensity as stored, 1.5 here, although the filters treat it as 1.
  EXPECT_EQ(textOf(VoiceEffect{V::cave, 1.5}), "VoiceEffect(cave, 1.5)");
  EXPECT_EQ(textOf(VoiceEffect{V::deep, 0.5}), "VoiceEffect(deep, 0.5)");
  EXPECT_EQ(textOf(VoiceEffect{}), "VoiceEffect(normal, 0.5)");
  EXPECT_EQ(textOf(VoiceEffect{V::robot, -0.2}), "VoiceEffect(robot, -0.2)");
}

// Every preset at three intensities (and stored values out of range) runs
// in FFmpeg in the render's form and keeps the length; the pitch presets
// move a tone by their semitones.
TEST(VoiceRender, EveryPresetRunsInFfmpegAndKeepsTheLength) {
  testing::TempDir dir;
  for (const V preset :
       {V::chipmunk, V::deep, V::robot, V::telephone, V::radio, V::cave, V::megaphone}) {
    for (const double a : {0.0, 0.5, 1.0, 1.5, -0.2}) {
      const VoiceEffect effect{preset, a};
      SCOPED_TRACE(textOf(effect));
      if (a > 1 || a < 0) {
        // Stored values out of range give the chain of the nearest end.
        EXPECT_EQ(effect.filterChain(), (VoiceEffect{preset, a > 1 ? 1.0 : 0.0}.filterChain()));
        continue;
      }
      // Only 0.0, 0.5 and 1.0 reach FFmpeg. The file is decoded before the next round renders to
      // the same name.
      const auto samples = renderedSine(effect, dir);
      EXPECT_NEAR(double(samples.size()) / kRate, 1.0, 0.020);
    }
  }
}

TEST(VoiceRender, PitchPresetsMoveATone) {
  testing::TempDir dir;
  struct Case {
    VoiceEffect effect;
    double hz;
  };
  // Three semitones up give 440 × 2^(3/12) = 523 Hz, and seven down give 440 × 2^(-7/12) = 294 Hz.
  for (const auto& c : {Case{{V::chipmunk, 0}, 523}, Case{{V::deep, 1}, 294}}) {
    SCOPED_TRACE(textOf(c.effect));
    const auto samples = renderedSine(c.effect, dir);
    EXPECT_NEAR(toneFrequency(samples), c.hz, c.hz * 0.01);
    EXPECT_NEAR(double(samples.size()) / kRate, 1.0, 0.025);
  }
}

}  // namespace
}  // namespace tandrel
