#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/voice_effect.h"

namespace tandrel {

// The atempo stages of a tempo factor, each within 0.5..2, the last one with
// exactly six decimals (also for a factor of 1).
std::vector<std::string> atempoChainPrecise(double factor);

// The render's voice chain of a segment or clip, appended to its sound chain:
// ",<chain>,atrim=0:<seconds>" with the length at least 1 ms, so the pitch
// presets' tempo rounding never changes the length; empty for the normal
// voice.
std::string voiceEffectFilter(const VoiceEffect& effect, int64_t durationMs);

// The media player's audio filter of a voice effect:
// "lavfi=[aresample=48000,<chain>]"; empty for the normal voice.
std::string voiceEffectPlayerFilter(const VoiceEffect& effect);

// The media player's audio filter of a voice effect and a pan: the voice
// chain (after "aresample=48000") and the pan filter inside one "lavfi=[...]";
// empty for the normal voice without pan.
std::string playerAudioFilterText(const VoiceEffect& effect, double pan);

}  // namespace tandrel
