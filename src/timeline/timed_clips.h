#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "audio/voice_effect.h"
#include "core/json_fwd.h"
#include "core/shared_list.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// An effect on an effect track, acting on everything below it for its span.
// Copies keep `id` and `type`.
struct EffectClip {
  std::string id{};
  std::string trackId{};
  EffectType type = EffectType::shake;
  int64_t start = 0;
  int64_t duration = 0;
  double intensity = 1;

  int64_t end() const { return start + duration; }
  bool operator==(const EffectClip&) const = default;
};

// A point of an audio clip's level envelope: ms within the clip and level.
struct VolumeKeyframe {
  int64_t time = 0;
  double level = 1;

  bool operator==(const VolumeKeyframe&) const = default;
};

// A sound on an audio track. Copies keep `id`, `path`, `role` and `label`.
struct AudioClip {
  VoiceEffect voiceEffect{};
  std::optional<std::string> linkId{};
  SharedList<VolumeKeyframe> volumeKeyframes{};
  bool disabled = false;
  // Source ranges [from, to] in ms played in order in place of the plain span.
  SharedList<std::pair<int64_t, int64_t>> remixPieces{};
  std::string id{};
  std::string path{};
  AudioRole role = AudioRole::music;
  std::string trackId{};
  int64_t start = 0;
  int64_t duration = 0;
  int64_t sourceOffset = 0;  // source time at the clip's start
  double volume = 1;
  int64_t fadeIn = 0;
  int64_t fadeOut = 0;
  std::string label{};

  int64_t end() const { return start + duration; }
  bool operator==(const AudioClip&) const = default;
};

Json toJson(const EffectClip& clip);
// "type" is read strictly.
EffectClip effectClipFromJson(const Json& json);
Json toJson(const AudioClip& clip);
// "role" is read strictly; "vk" and "rmx" elements must be pairs of numbers.
AudioClip audioClipFromJson(const Json& json);

}  // namespace tandrel
