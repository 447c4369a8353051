/*
 * Checks how a VoiceEffect is written as JSON and read back. Writing leaves out an intensity that
 * is not needed, and reading repairs incomplete or out-of-range input. A round trip ties the two
 * together.
 */
#include <gtest/gtest.h>

#include "audio/voice_effect.h"
#include "core/json_read.h"

namespace tandrel {
namespace {

TEST(VoiceEffectJson, IntensityIsWrittenOnlyWhereItMatters) {
  struct Case {
    VoiceEffect effect;
    const char* json;
  };
  // The intensity is dropped for normal and robot even when it is set, and for deep at 0.5, the
  // value reading fills in. Zero is not treated as absent: megaphone keeps its 0.0.
  for (const auto& c : {Case{{VoicePreset::normal, 0.9}, R"({"p":"normal"})"},
                        Case{{VoicePreset::deep, 0.5}, R"({"p":"deep"})"},
                        Case{{VoicePreset::deep, 0.8}, R"({"p":"deep","k":0.8})"},
                        Case{{VoicePreset::megaphone, 0.0}, R"({"p":"megaphone","k":0.0})"},
                        Case{{VoicePreset::robot, 0.8}, R"({"p":"robot"})"}}) {
    EXPECT_EQ(toJson(c.effect).dump(), c.json);
  }
  const VoiceEffect cave{VoicePreset::cave, 0.25};
  EXPECT_EQ(voiceEffectFromJson(toJson(cave)), cave);
}

TEST(VoiceEffectJson, ReadingFallsBackAndClamps) {
  struct Case {
    const char* json;
    VoiceEffect expected;
  };
  // An unknown preset becomes normal without losing its 0.7, and 3 is cut to 1. Only a number is
  // repaired this way: text in its place throws.
  for (const auto& c : {Case{R"("deep")", {}}, Case{R"(null)", {}},
                        Case{R"({"p":"alien","k":0.7})", {VoicePreset::normal, 0.7}},
                        Case{R"({"k":0.2})", {VoicePreset::normal, 0.2}},
                        Case{R"({"p":"chipmunk","k":3})", {VoicePreset::chipmunk, 1}},
                        Case{R"({"p":"cave","k":-1})", {VoicePreset::cave, 0}},
                        Case{R"({"p":"radio"})", {VoicePreset::radio, 0.5}}}) {
    EXPECT_EQ(voiceEffectFromJson(Json::parse(c.json)), c.expected) << c.json;
  }
  EXPECT_THROW(voiceEffectFromJson(Json::parse(R"({"p":"deep","k":"loud"})")), JsonReadError);
}

}  // namespace
}  // namespace tandrel
