/*
 * Reads and writes a voice setting as compact JSON and maps presets to their stored names. One
 * table serves both directions, so renaming an entry makes settings saved under the old name read
 * as the normal voice.
 */
#include "audio/voice_effect.h"

#include <algorithm>

#include "core/enum_text.h"
#include "core/json_read.h"

namespace tandrel {

namespace {

using V = VoicePreset;

constexpr std::pair<V, std::string_view> kPresetNames[] = {
    {V::normal, "normal"}, {V::chipmunk, "chipmunk"},   {V::deep, "deep"},
    {V::robot, "robot"},   {V::telephone, "telephone"}, {V::radio, "radio"},
    {V::cave, "cave"},     {V::megaphone, "megaphone"}};

constexpr double kDefaultIntensity = 0.5;

}  // namespace

std::string_view nameOf(VoicePreset value) { return enumName(EnumNames<V>(kPresetNames), value); }

std::string textOf(VoicePreset value) { return enumText("VoicePreset", nameOf(value)); }

bool usesIntensity(VoicePreset preset) {
  return preset == V::chipmunk || preset == V::deep || preset == V::cave || preset == V::megaphone;
}

Json toJson(const VoiceEffect& effect) {
  Json json = Json::object();
  json["p"] = nameOf(effect.preset);
  // Reading fills in 0.5 for a missing "k", so omitting that value loses nothing. A preset that
  // ignores the intensity does not keep it: robot at 0.8 comes back at 0.5.
  if (usesIntensity(effect.preset) && effect.intensity != kDefaultIntensity) {
    json["k"] = effect.intensity;
  }
  return json;
}

VoiceEffect voiceEffectFromJson(const Json& json) {
  if (!json.is_object()) return {};
  VoiceEffect effect;
  effect.preset = readEnumOr(json, "p", EnumNames<V>(kPresetNames), V::normal);
  effect.intensity = std::clamp(readOr<double>(json, "k", kDefaultIntensity), 0.0, 1.0);
  return effect;
}

}  // namespace tandrel
