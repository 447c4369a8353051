/*
 * Pins the exact FFmpeg filter strings that voice presets and panning produce. A VoiceEffect gives
 * a list of filters, which the tests join with commas so that both the text and the order of the
 * filters are compared. The tempo and pan helpers are checked on their own, and the last test
 * covers the player text that wraps voice and pan filters together. Since whole strings are
 * compared, a change in rounding or number of decimals fails here too.
 */
#include <gtest/gtest.h>

#include "audio/mix_filters.h"
#include "audio/voice_filters.h"

namespace tandrel {
namespace {

using V = VoicePreset;

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

TEST(VoiceFilters, PitchPresetsAtThreeIntensities) {
  struct Case {
    VoiceEffect effect;
    const char* chain;
  };
  // Pitch is moved by relabelling the sample rate, resampling to 48000 and undoing the speed
  // change with atempo. Chipmunk goes from 3 to 9 semitones up: at 0 the rate is 48000 × 2^(3/12)
  // = 57082 and the tempo 2^(-3/12) = 0.840896. Deep goes from 2 to 7 semitones down, and its
  // equalizer gain rises from 2 to 4.
  for (const auto& c : {
           Case{{V::chipmunk, 0}, "asetrate=57082,aresample=48000,atempo=0.840896"},
           Case{{V::chipmunk, 0.5}, "asetrate=67882,aresample=48000,atempo=0.707107"},
           Case{{V::chipmunk, 1}, "asetrate=80726,aresample=48000,atempo=0.594604"},
           Case{{V::deep, 0},
                "asetrate=42763,aresample=48000,atempo=1.122462,equalizer=f=150:t=q:w=1:g=2"},
           Case{{V::deep, 0.5},
                "asetrate=37013,aresample=48000,atempo=1.296840,equalizer=f=150:t=q:w=1:g=3"},
           Case{{V::deep, 1},
                "asetrate=32036,aresample=48000,atempo=1.498307,equalizer=f=150:t=q:w=1:g=4"},
           // Out-of-range intensities behave as the nearest end.
           Case{{V::deep, 1.5},
                "asetrate=32036,aresample=48000,atempo=1.498307,equalizer=f=150:t=q:w=1:g=4"},
           Case{{V::chipmunk, -1}, "asetrate=57082,aresample=48000,atempo=0.840896"},
       }) {
    EXPECT_EQ(joined(c.effect.filterChain()), c.chain) << nameOf(c.effect.preset);
  }
}

TEST(VoiceFilters, EchoAndGainPresetsFollowTheIntensity) {
  EXPECT_EQ(joined(VoiceEffect{V::cave, 0.5}.filterChain()), "aecho=0.8:0.7:210|430:0.425|0.3");
  EXPECT_EQ(joined(VoiceEffect{V::cave, 1}.filterChain()), "aecho=0.8:0.7:300|600:0.6|0.45");
  EXPECT_EQ(joined(VoiceEffect{V::cave, 7}.filterChain()), "aecho=0.8:0.7:300|600:0.6|0.45");
  EXPECT_EQ(joined(VoiceEffect{V::megaphone, 0.25}.filterChain()),
            "highpass=f=500,lowpass=f=4000,equalizer=f=2000:t=q:w=1:g=6,volume=3.5,"
            "asoftclip=type=atan,volume=0.6");
}

TEST(VoiceFilters, FixedPresetsIgnoreTheIntensity) {
  for (const auto preset : {V::robot, V::telephone, V::radio}) {
    const auto chain = VoiceEffect{preset, 0}.filterChain();
    EXPECT_FALSE(chain.empty());
    EXPECT_EQ((VoiceEffect{preset, 1}.filterChain()), chain) << nameOf(preset);
  }
  EXPECT_EQ(joined(VoiceEffect{V::telephone, 0.5}.filterChain()),
            "highpass=f=300,highpass=f=300,lowpass=f=3400,lowpass=f=3400,"
            "acrusher=bits=10:mode=log:aa=1:mix=0.25,volume=1.4");
}

TEST(VoiceFilters, TempoStagesStayWithinRange) {
  EXPECT_EQ(joined(atempoChainPrecise(1)), "atempo=1.000000");
  // Factors of 2 are split off while the rest is above 2: 4.5 / 2 / 2 = 1.125. Downwards 0.5 is
  // split off: 0.1 becomes 0.2, 0.4, then 0.8. A factor of exactly 2 is not split, so it is
  // printed with six decimals as the last stage.
  EXPECT_EQ(joined(atempoChainPrecise(4.5)), "atempo=2,atempo=2,atempo=1.125000");
  EXPECT_EQ(joined(atempoChainPrecise(0.1)), "atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.800000");
  EXPECT_EQ(joined(atempoChainPrecise(2)), "atempo=2.000000");
}

TEST(VoiceFilters, PanFilterGains) {
  struct Case {
    double pan;
    std::optional<std::string> text;
  };
  // Panning only lowers the opposite channel: 0.5 leaves the right at 1 and cuts the left to 1 -
  // 0.5. A pan closer to the centre than 0.001 gives no filter, and 2 acts as 1.
  for (const auto& c : {Case{0, std::nullopt}, Case{0.0009, std::nullopt},
                        Case{-0.001, "pan=stereo|c0=1.000*c0|c1=0.999*c1"},
                        Case{0.5, "pan=stereo|c0=0.500*c0|c1=1.000*c1"},
                        Case{-0.25, "pan=stereo|c0=1.000*c0|c1=0.750*c1"},
                        Case{2, "pan=stereo|c0=0.000*c0|c1=1.000*c1"}}) {
    EXPECT_EQ(panFilter(c.pan), c.text) << c.pan;
  }
}

TEST(VoiceFilters, PlayerTextJoinsVoiceAndPan) {
  struct Case {
    VoiceEffect effect;
    double pan;
    const char* text;
  };
  // The resampling step comes only with a voice filter, so a pan alone goes without it. With
  // nothing to do the text is empty, with no lavfi wrapper. The quotes in the robot filter keep
  // the commas inside its expressions from splitting the chain.
  for (const auto& c : {
           Case{{}, 0, ""},
           Case{{V::normal, 0.9}, 0.0005, ""},
           Case{{}, 0.5, "lavfi=[pan=stereo|c0=0.500*c0|c1=1.000*c1]"},
           Case{{V::robot, 0.5},
                0,
                "lavfi=[aresample=48000,afftfilt=real='hypot(re,im)*sin(0)':"
                "imag='hypot(re,im)*cos(0)':win_size=512:overlap=0.75,volume=0.8]"},
           Case{{V::cave, 0.5},
                -0.25,
                "lavfi=[aresample=48000,aecho=0.8:0.7:210|430:0.425|0.3,"
                "pan=stereo|c0=1.000*c0|c1=0.750*c1]"},
       }) {
    EXPECT_EQ(playerAudioFilterText(c.effect, c.pan), c.text);
  }
  EXPECT_EQ(voiceEffectPlayerFilter({}), "");
  EXPECT_EQ(voiceEffectPlayerFilter({V::cave, 1}),
            "lavfi=[aresample=48000,aecho=0.8:0.7:300|600:0.6|0.45]");
}

}  // namespace
}  // namespace tandrel
