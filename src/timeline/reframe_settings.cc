/*
 * Edits crop keyframes and converts reframe settings to and from JSON. The edits return a changed
 * copy and leave their input as it was, and both find an existing key through keyframeIndexNear,
 * so setting and removing agree on which key a time means. Reading skips malformed keyframes and
 * gives no settings for an unknown mode, but it throws when a split screen lacks a panel.
 */
#include "timeline/reframe_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/json_read.h"
#include "timeline/json_fields.h"
#include "timeline/time_math.h"

namespace tandrel {

// Returns the first key in list order within 40 ms, ends included, so a key at 1000 answers for
// 960 to 1040; -1 means none.
int ReframeSettings::keyframeIndexNear(int64_t time) const {
  for (std::size_t i = 0; i < keyframes.size(); ++i) {
    if (std::llabs(keyframes[i].time - time) <= 40) return int(i);
  }
  return -1;
}

ReframeSettings ReframeSettings::setKeyframe(int64_t time, double x) const {
  const double value = clampTo(x, 0.0, 1.0);
  std::vector<CropKeyframe> path = keyframes.toVector();
  // A near key gets the new x but keeps its own time: setting at 1030 changes the key at 1000,
  // which stays at 1000.
  if (int index = keyframeIndexNear(time); index >= 0) {
    path[std::size_t(index)].x = value;
  } else {
    path.push_back({time, value});
    // Keeps the path ascending in time: adding 500 to 200, 900 gives 200, 500, 900.
    std::stable_sort(path.begin(), path.end(),
                     [](const CropKeyframe& a, const CropKeyframe& b) { return a.time < b.time; });
  }
  ReframeSettings copy = *this;
  copy.keyframes = std::move(path);
  return copy;
}

ReframeSettings removeCropKeyframeNear(const ReframeSettings& settings, int64_t time) {
  const int index = settings.keyframeIndexNear(time);
  // Returning here keeps -1 out of the erase below, where it would point before the first element.
  if (index < 0) return settings;
  std::vector<CropKeyframe> path = settings.keyframes.toVector();
  path.erase(path.begin() + index);
  ReframeSettings copy = settings;
  copy.keyframes = std::move(path);
  return copy;
}

namespace {

// The size is checked before indexing. Elements after the second are ignored, so [100, 0.5, 7]
// passes.
bool isPairOfNumbers(const Json& element) {
  return element.is_array() && element.size() >= 2 && element[0].is_number() &&
         element[1].is_number();
}

Json toJson(const SplitPanel& panel) {
  return {{"h", panel.height}, {"y", panel.y}, {"k", toJson(panel.keyframes)}};
}

SplitPanel splitPanelFromJson(const Json& json) {
  requireObject(json, "panel");
  return {requireKey<double>(json, "h"), requireKey<double>(json, "y"),
          readCropKeyframes(findValue(json, "k"))};
}

}  // namespace

Json toJson(const SharedList<CropKeyframe>& keyframes) {
  Json list = Json::array();
  for (const auto& key : keyframes) {
    // x goes through text to round it to four decimals, so 0.123456 is stored as 0.1235; the time
    // is written unchanged.
    list.push_back(Json::array({key.time, std::stod(fmt::format("{:.4f}", key.x))}));
  }
  return list;
}

SharedList<CropKeyframe> readCropKeyframes(const Json* json) {
  if (!json || !json->is_array()) return {};
  std::vector<CropKeyframe> keys;
  for (const Json& element : *json) {
    if (isPairOfNumbers(element)) {
      keys.push_back({truncatedAs(element[0], "k"), element[1].get<double>()});
    }
  }
  return keys;
}

Json toJson(const SplitScreenLayout& layout) {
  Json ranges = Json::array();
  for (const auto& [start, end] : layout.ranges) ranges.push_back(Json::array({start, end}));
  return {{"r", std::move(ranges)}, {"t", toJson(layout.top)}, {"b", toJson(layout.bottom)}};
}

SplitScreenLayout splitScreenLayoutFromJson(const Json& json) {
  requireObject(json, "sp");
  std::vector<std::pair<int64_t, int64_t>> ranges;
  for (const Json& element : requireArrayKey(json, "r")) {
    if (isPairOfNumbers(element)) {
      ranges.emplace_back(truncatedAs(element[0], "r"), truncatedAs(element[1], "r"));
    }
  }
  const Json* top = findValue(json, "t");
  const Json* bottom = findValue(json, "b");
  if (!top || !bottom) throw JsonReadError("split screen without \"t\" or \"b\"");
  return {std::move(ranges), splitPanelFromJson(*top), splitPanelFromJson(*bottom)};
}

Json toJson(const ReframeSettings& settings) {
  Json json = {{"m", nameOf(settings.mode)}};
  if (!settings.keyframes.empty()) json["k"] = toJson(settings.keyframes);
  // 0.5 is also the reader's default for a missing "y", so the two must change together.
  if (settings.y != 0.5) json["y"] = settings.y;
  if (settings.split) json["sp"] = toJson(*settings.split);
  if (settings.aspect) json["a"] = *settings.aspect;
  return json;
}

std::optional<ReframeSettings> reframeSettingsFromJson(const Json* json) {
  if (!json || !json->is_object()) return std::nullopt;
  const Json* modeName = findValue(*json, "m");
  if (!modeName || !modeName->is_string()) return std::nullopt;
  const auto mode = enumFromName(enumNames(ReframeMode{}), modeName->get<std::string>());
  // An unknown mode gives no settings rather than a fallback, and returns before the split is
  // read, so a malformed split cannot throw in that case.
  if (!mode) return std::nullopt;
  ReframeSettings settings;
  settings.mode = *mode;
  settings.keyframes = readCropKeyframes(findValue(*json, "k"));
  settings.y = readOr<double>(*json, "y", 0.5);
  if (const Json* split = findValue(*json, "sp"))
    settings.split = splitScreenLayoutFromJson(*split);
  settings.aspect = readOptional<double>(*json, "a");
  return settings;
}

}  // namespace tandrel
