/*
 * Writes the clip records as JSON with short keys and reads them back. Some writers leave out
 * values equal to the default, and the matching readers fill in that same default, so both sides
 * must change together. For most single records a value that is not an object reads as none or as
 * zero levels, while a clip effect has to be an object.
 */
#include "timeline/clip_records.h"

#include <algorithm>
#include <cmath>

#include "core/json_read.h"
#include "timeline/json_fields.h"
#include "timeline/time_math.h"

namespace tandrel {

Json toJson(const ChromaKey& key) {
  Json json = {{"c", key.color}, {"s", key.similarity}, {"b", key.blend}};
  // Only a false despill is written, so a missing "ds" must read as true.
  if (!key.despill) json["ds"] = false;
  return json;
}

std::optional<ChromaKey> chromaKeyFromJson(const Json* json) {
  if (!json || !json->is_object()) return std::nullopt;
  ChromaKey key;
  key.color = readOr<int64_t>(*json, "c", key.color);
  key.similarity = readOr<double>(*json, "s", key.similarity);
  key.blend = readOr<double>(*json, "b", key.blend);
  key.despill = readOr<bool>(*json, "ds", true);
  return key;
}

Json toJson(const BackgroundMatte& matte) {
  return {{"p", matte.path}, {"s", matte.sourceStart}, {"d", matte.duration}};
}

std::optional<BackgroundMatte> backgroundMatteFromJson(const Json* json) {
  if (!json || !json->is_object()) return std::nullopt;
  return BackgroundMatte{requireKey<std::string>(*json, "p"), requireTruncated(*json, "s"),
                         requireTruncated(*json, "d")};
}

Json toJson(const BeautySettings& beauty) {
  Json json = Json::object();
  // Levels of 0 are left out, and the reader's fallback of 0 restores them.
  if (beauty.smooth > 0) json["s"] = beauty.smooth;
  if (beauty.brighten > 0) json["b"] = beauty.brighten;
  if (beauty.shine > 0) json["h"] = beauty.shine;
  return json;
}

BeautySettings beautySettingsFromJson(const Json* json) {
  if (!json || !json->is_object()) return {};
  const auto level = [json](std::string_view key) {
    // The limit is applied while the value is still a double, so a huge number cannot overflow the
    // int: 99.6 gives 100, -3 gives 0.
    return int(clampTo(std::round(readOr<double>(*json, key, 0)), 0.0, 100.0));
  };
  return {level("s"), level("b"), level("h")};
}

Json toJson(const StabilizationData& data) {
  Json path = Json::array();
  // Points are stored by position, so the reader must take time, dx and dy in this same order.
  for (const auto& point : data.path) path.push_back(Json::array({point.time, point.dx, point.dy}));
  return {{"s", data.strength}, {"z", data.zoom}, {"p", std::move(path)}};
}

std::optional<StabilizationData> stabilizationFromJson(const Json* json) {
  if (!json || !json->is_object()) return std::nullopt;
  StabilizationData data;
  data.strength = readOr<double>(*json, "s", 0.5);
  data.zoom = readOr<double>(*json, "z", 1);
  std::vector<StabilizationPoint> path;
  for (const Json& element : arrayOrEmpty(*json, "p")) {
    // Elements after the third are ignored.
    if (!element.is_array() || element.size() < 3) {
      throw JsonReadError("stabilisation path element must be [time, dx, dy]");
    }
    path.push_back({truncatedAs(element[0], "p"), valueAs<double>(element[1], "p"),
                    valueAs<double>(element[2], "p")});
  }
  data.path = std::move(path);
  return data;
}

Json toJson(const ClipEffect& effect) {
  Json json = {{"type", nameOf(effect.type)}};
  // An intensity of 1 is left out, and clipEffectFromJson fills in 1 when "k" is absent.
  if (effect.intensity != 1) json["k"] = effect.intensity;
  return json;
}

ClipEffect clipEffectFromJson(const Json& json) {
  requireObject(json, "clip effect");
  return {strictEnum<EffectType>(json, "type"), readOr<double>(json, "k", 1)};
}

SharedList<ClipEffect> readClipEffects(const Json* json) {
  if (!json) return {};
  std::vector<ClipEffect> effects;
  for (const Json& element : requireArray(*json, "efx"))
    effects.push_back(clipEffectFromJson(element));
  return effects;
}

Json toJson(const SharedList<ClipEffect>& effects) {
  // An empty list is written as an empty array, which reads back the same as a missing one.
  Json list = Json::array();
  for (const auto& effect : effects) list.push_back(toJson(effect));
  return list;
}

}  // namespace tandrel
