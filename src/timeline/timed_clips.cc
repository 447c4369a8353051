/*
 * Writes effect and audio clips to JSON under short keys and reads them back. Several fields are
 * left out when they hold their default, so the fallback a reader uses for a missing key has to
 * match the condition under which the writer omits it. Reading fails on a missing id, type, role,
 * path, start or duration, while the other fields fall back.
 */
#include "timeline/timed_clips.h"

#include "core/json_read.h"
#include "timeline/json_fields.h"

namespace tandrel {

Json toJson(const EffectClip& clip) {
  Json json = {{"id", clip.id},
               {"tr", clip.trackId},
               {"type", nameOf(clip.type)},
               {"s", clip.start},
               {"d", clip.duration}};
  // Omitted at 1, which is the value the reader assumes.
  if (clip.intensity != 1) json["k"] = clip.intensity;
  return json;
}

EffectClip effectClipFromJson(const Json& json) {
  requireObject(json, "effect clip");
  EffectClip clip;
  clip.id = requireKey<std::string>(json, "id");
  clip.trackId = readOr<std::string>(json, "tr", "");
  clip.type = strictEnum<EffectType>(json, "type");
  clip.start = requireTruncated(json, "s");
  clip.duration = requireTruncated(json, "d");
  clip.intensity = readOr<double>(json, "k", 1);
  return clip;
}

namespace {

// The two entries of a pair element of "vk" or "rmx".
const Json& pairElement(const Json& element, std::string_view key) {
  // Checks only the shape; the callers convert the two entries and so check their types. Entries
  // after the second are ignored.
  if (!element.is_array() || element.size() < 2) {
    throw JsonReadError("\"" + std::string(key) + "\" elements must be pairs of numbers");
  }
  return element;
}

}  // namespace

Json toJson(const AudioClip& clip) {
  Json json = {{"id", clip.id},      {"path", clip.path},  {"role", nameOf(clip.role)},
               {"s", clip.start},    {"d", clip.duration}, {"off", clip.sourceOffset},
               {"vol", clip.volume}, {"fi", clip.fadeIn},  {"fo", clip.fadeOut}};
  // From here on a key is written only when it says something: an empty text or list, a false
  // switch or an unset link is left out and reads back the same.
  if (!clip.label.empty()) json["label"] = clip.label;
  if (!clip.trackId.empty()) json["tr"] = clip.trackId;
  if (clip.disabled) json["dis"] = true;
  if (clip.linkId) json["lk"] = *clip.linkId;
  if (!clip.volumeKeyframes.empty()) {
    Json keys = Json::array();
    // A keyframe becomes [time, level], so a drop to 0.2 after half a second is [500, 0.2].
    for (const auto& key : clip.volumeKeyframes) keys.push_back(Json::array({key.time, key.level}));
    json["vk"] = std::move(keys);
  }
  if (!clip.remixPieces.empty()) {
    Json pieces = Json::array();
    for (const auto& [from, to] : clip.remixPieces) pieces.push_back(Json::array({from, to}));
    json["rmx"] = std::move(pieces);
  }
  // An inactive voice effect is not written, so it reads back as a default VoiceEffect whatever
  // its other values were.
  if (clip.voiceEffect.isActive()) json["vfx"] = toJson(clip.voiceEffect);
  return json;
}

AudioClip audioClipFromJson(const Json& json) {
  requireObject(json, "audio clip");
  AudioClip clip;
  clip.id = requireKey<std::string>(json, "id");
  clip.path = requireKey<std::string>(json, "path");
  clip.role = strictEnum<AudioRole>(json, "role");
  clip.start = requireTruncated(json, "s");
  clip.duration = requireTruncated(json, "d");
  clip.sourceOffset = truncatedOr(json, "off", 0);
  clip.volume = readOr<double>(json, "vol", 1);
  clip.fadeIn = truncatedOr(json, "fi", 0);
  clip.fadeOut = truncatedOr(json, "fo", 0);
  clip.label = readOr<std::string>(json, "label", "");
  clip.trackId = readOr<std::string>(json, "tr", "");
  clip.disabled = readOr<bool>(json, "dis", false);
  clip.linkId = readOptional<std::string>(json, "lk");
  // Collected in a plain vector and handed to the clip's shared list in one go; the remix pieces
  // below work the same way.
  std::vector<VolumeKeyframe> keys;
  for (const Json& element : arrayOrEmpty(json, "vk")) {
    const Json& pair = pairElement(element, "vk");
    // The time is cut to a whole number, but the level keeps its fraction.
    keys.push_back({truncatedAs(pair[0], "vk"), valueAs<double>(pair[1], "vk")});
  }
  clip.volumeKeyframes = std::move(keys);
  std::vector<std::pair<int64_t, int64_t>> pieces;
  for (const Json& element : arrayOrEmpty(json, "rmx")) {
    const Json& pair = pairElement(element, "rmx");
    pieces.emplace_back(truncatedAs(pair[0], "rmx"), truncatedAs(pair[1], "rmx"));
  }
  clip.remixPieces = std::move(pieces);
  const Json* voice = findValue(json, "vfx");
  clip.voiceEffect = voice ? voiceEffectFromJson(*voice) : VoiceEffect{};
  return clip;
}

}  // namespace tandrel
