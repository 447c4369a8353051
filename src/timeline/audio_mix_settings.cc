/*
 * Converts the mix to and from compact JSON and turns the duck depth into a factor. Some keys are
 * left out at their default, so the writer's conditions and the reader's fallbacks must change
 * together.
 */
#include "timeline/audio_mix_settings.h"

#include <algorithm>
#include <cmath>

#include "core/json_read.h"
#include "timeline/time_math.h"

namespace tandrel {

// -9 dB gives about 0.355.
double AudioMixSettings::duckingGain() const { return std::pow(10.0, duckDepth / 20.0); }

Json toJson(const AudioMixSettings& mix) {
  Json json = {{"ov", mix.mainVolume}, {"mute", mix.muteMain}, {"duck", mix.ducking}};
  // Left out at -9, which the reader fills in again.
  if (mix.duckDepth != -9) json["dd"] = mix.duckDepth;
  json["norm"] = mix.normalize;
  json["dn"] = mix.denoise;
  if (mix.speechEnhance > 0) json["sp"] = mix.speechEnhance;
  if (mix.cutFades) json["cf"] = true;
  return json;
}

AudioMixSettings audioMixFromJson(const Json& json) {
  requireObject(json, "mix");
  AudioMixSettings mix;
  mix.mainVolume = readOr<double>(json, "ov", 1);
  mix.muteMain = readOr<bool>(json, "mute", false);
  mix.ducking = readOr<bool>(json, "duck", false);
  // The upper limit of -1 means that ducking lowers music at least to about 0.891.
  mix.duckDepth = clampTo(readOr<double>(json, "dd", -9), -24.0, -1.0);
  mix.normalize = readOr<bool>(json, "norm", true);
  mix.denoise = readOr<bool>(json, "dn", false);
  mix.speechEnhance = clampTo(readOr<double>(json, "sp", 0), 0.0, 1.0);
  mix.cutFades = readOr<bool>(json, "cf", false);
  return mix;
}

}  // namespace tandrel
