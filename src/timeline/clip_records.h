#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_fwd.h"
#include "core/shared_list.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// Keys a colour out of an overlay (ARGB colour).
struct ChromaKey {
  int64_t color = 0xFF00FF00;
  double similarity = 0.12;
  double blend = 0.08;
  bool despill = true;

  bool operator==(const ChromaKey&) const = default;
};

// The rendered background-removal matte of a clip.
struct BackgroundMatte {
  std::string path{};
  int64_t sourceStart = 0;
  int64_t duration = 0;

  bool operator==(const BackgroundMatte&) const = default;
};

// Skin beautify levels, each 0..100.
struct BeautySettings {
  int smooth = 0;
  int brighten = 0;
  int shine = 0;

  bool anyAboveZero() const { return smooth > 0 || brighten > 0 || shine > 0; }
  bool operator==(const BeautySettings&) const = default;
};

// One correction of the stabilisation path: time in ms and the offsets.
struct StabilizationPoint {
  int64_t time = 0;
  double dx = 0;
  double dy = 0;

  bool operator==(const StabilizationPoint&) const = default;
};

struct StabilizationData {
  double strength = 0.5;
  double zoom = 1;
  SharedList<StabilizationPoint> path{};

  bool operator==(const StabilizationData&) const = default;
};

// A visual effect applied to a whole segment or overlay video.
struct ClipEffect {
  EffectType type = EffectType::shake;
  double intensity = 1;

  bool operator==(const ClipEffect&) const = default;
};

Json toJson(const ChromaKey& key);
// "c" must be an integer; a value that is not an object reads as none.
std::optional<ChromaKey> chromaKeyFromJson(const Json* json);

Json toJson(const BackgroundMatte& matte);
// All three keys are required; a value that is not an object reads as none.
std::optional<BackgroundMatte> backgroundMatteFromJson(const Json* json);

// Only the levels above 0 are written.
Json toJson(const BeautySettings& beauty);
// Levels are rounded (halves away from zero) and limited to 0..100; a value
// that is not an object reads as all 0.
BeautySettings beautySettingsFromJson(const Json* json);

Json toJson(const StabilizationData& data);
// A value that is not an object reads as none; a path element that is not a
// list of three numbers throws JsonReadError.
std::optional<StabilizationData> stabilizationFromJson(const Json* json);

Json toJson(const ClipEffect& effect);
ClipEffect clipEffectFromJson(const Json& json);
// Missing or null reads as empty; every element must be an object whose
// "type" names an EffectType.
SharedList<ClipEffect> readClipEffects(const Json* json);
Json toJson(const SharedList<ClipEffect>& effects);

}  // namespace tandrel
