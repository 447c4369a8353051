#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_fwd.h"

namespace tandrel {

// The voice changer presets.
enum class VoicePreset { normal, chipmunk, deep, robot, telephone, radio, cave, megaphone };

std::string_view nameOf(VoicePreset value);
// "VoicePreset.value".
std::string textOf(VoicePreset value);
// Whether the preset's sound depends on the intensity.
bool usesIntensity(VoicePreset preset);

// A voice changer setting of a segment, a video overlay or an audio clip.
struct VoiceEffect {
  VoicePreset preset = VoicePreset::normal;
  double intensity = 0.5;  // 0..1

  bool isActive() const { return preset != VoicePreset::normal; }
  // The FFmpeg audio filters of the effect in order, for 48000 Hz input;
  // empty for the normal voice. The intensity is clamped to 0..1 first.
  std::vector<std::string> filterChain() const;
  // Pitch shift in semitones: up for chipmunk, down for deep, else 0.
  double pitchSemitones() const;
  // The two echo delays of the cave preset, ms.
  std::pair<double, double> echoDelays() const;
  bool operator==(const VoiceEffect&) const = default;
};

// "VoiceEffect(deep, 0.5)": the preset's name and the stored intensity
// (unclamped).
std::string textOf(const VoiceEffect& effect);

// {"p", "k" only for presets that use it and when not 0.5}. The owner leaves
// its key out for the normal preset.
Json toJson(const VoiceEffect& effect);
// A value that is not an object gives the normal voice; an unknown preset name
// gives normal; "k" is clamped to 0..1. A wrong type inside throws JsonReadError.
VoiceEffect voiceEffectFromJson(const Json& json);

}  // namespace tandrel
