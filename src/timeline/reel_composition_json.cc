/*
 * Turns a reel composition into JSON text and back. encode dumps the object that toJson builds;
 * decodeReelComposition parses the text, has reelCompositionFromJson fill a composition field by
 * field and then calls withDefaultTracks on it. Writing and reading each spell out the short keys
 * themselves, so a key changed on one side must change on the other. Several parts are left out on
 * writing when they are absent, empty or in their default state, and reading a missing key gives
 * that state back.
 */
#include <algorithm>

#include "core/json_parse.h"
#include "core/json_read.h"
#include "timeline/json_fields.h"
#include "timeline/reel_composition.h"

namespace tandrel {

namespace {

// An Item needs a toJson overload that argument-dependent lookup can find when the template is
// instantiated.
template <class Item>
Json listToJson(const SharedList<Item>& items) {
  Json list = Json::array();
  for (const Item& item : items) list.push_back(toJson(item));
  return list;
}

// The element type must be named at the call, as in readList<Track>, because no parameter carries
// it. The key finds the array and is also handed to the object check each element passes before
// read sees it.
template <class Item, class Reader>
SharedList<Item> readList(const Json& json, std::string_view key, Reader read) {
  std::vector<Item> items;
  for (const Json& element : arrayOrEmpty(json, key)) {
    items.push_back(read(requireObject(element, key)));
  }
  return items;
}

Json settingsToJson(const SharedMap<std::string, SegmentSettings>& settings) {
  Json json = Json::object();
  for (const auto& [id, entry] : settings) json[id] = toJson(entry);
  return json;
}

// A null pointer stands for an absent key and gives an empty map. The key is passed on to the
// checks only, since the caller has already looked the value up.
SharedMap<std::string, SegmentSettings> readSettingsMap(const Json* json, std::string_view key) {
  if (!json) return {};
  std::map<std::string, SegmentSettings> map;
  for (const auto& [id, value] : requireObject(*json, key).items()) {
    map.emplace(id, segmentSettingsFromJson(requireObject(value, key)));
  }
  return map;
}

Json toJson(const CompoundClip& clip) {
  Json json = reservedObject(2);
  json["c"] = listToJson(clip.segments);
  json["fx"] = settingsToJson(clip.settingsBySegment);
  return json;
}

CompoundClip compoundClipFromJson(const Json& json) {
  return {readList<ReelSegment>(json, "c", reelSegmentFromJson),
          readSettingsMap(findValue(json, "fx"), "fx")};
}

std::optional<MulticamSetup> multicamFromJson(const Json* json) {
  // Multicam without a master is read as no multicam at all, while an "offsets" value, once
  // present, must pass the object check.
  if (!json || !json->is_object()) return std::nullopt;
  auto master = readOptional<std::string>(*json, "master");
  if (!master) return std::nullopt;
  std::map<std::string, int64_t> offsets;
  if (const Json* values = findValue(*json, "offsets")) {
    for (const auto& [id, value] : requireObject(*values, "offsets").items()) {
      offsets.emplace(id, truncatedAs(value, "offsets"));
    }
  }
  return MulticamSetup{std::move(*master), std::move(offsets)};
}

Json toJson(const MulticamSetup& multicam) {
  Json offsets = Json::object();
  for (const auto& [id, ms] : multicam.offsets) offsets[id] = ms;
  return {{"master", multicam.masterId}, {"offsets", std::move(offsets)}};
}

// The "main" object is a track whose id and kind are fixed.
Track mainTrackFromJson(const Json* json) {
  if (!json || !json->is_object()) return defaultMainTrack();
  // A copy is needed because the input is const. Setting both keys before parsing makes
  // trackFromJson see the fixed id and kind whatever was stored.
  Json fixed = *json;
  fixed["id"] = kMainTrackId;
  fixed["kind"] = nameOf(TrackKind::video);
  return trackFromJson(fixed);
}

}  // namespace

// The 21 reserved places are the 11 keys written every time plus the 10 written on a condition, so
// a new key needs a higher number to keep the object from growing.
Json toJson(const ReelComposition& c) {
  // Assigned one by one into a reserved object: an initializer list, or the
  // object growing, would copy every nested value.
  Json json = reservedObject(21);
  json["v"] = 3;
  json["captions"] = toJson(c.captions);
  json["texts"] = listToJson(c.texts);
  json["images"] = listToJson(c.images);
  json["fx"] = settingsToJson(c.settingsBySegment);
  json["audio"] = listToJson(c.audioClips);
  json["mix"] = toJson(c.audioMix);
  if (c.lutPath) json["lut"] = *c.lutPath;
  json["bg"] = c.backgroundColor;
  if (c.canvasBackground) json["cbg"] = toJson(*c.canvasBackground);
  json["tracks"] = listToJson(c.tracks);
  json["videos"] = listToJson(c.videos);
  json["effects"] = listToJson(c.effects);
  if (!c.markers.empty()) json["mk"] = c.markers.items();
  // Neutral adjustments are left out unless match is set, which would otherwise be lost on the
  // next read.
  if (!c.colorAdjustments.isNeutral() || c.colorAdjustments.match) {
    json["grade"] = toJson(c.colorAdjustments);
  }
  if (c.gradeGraph) json["gg"] = gradeGraphToJson(*c.gradeGraph);
  if (c.multicam) json["mc"] = toJson(*c.multicam);
  if (!c.groups.empty()) {
    Json groups = Json::array();
    for (const auto& group : c.groups) groups.push_back(group.items());
    json["grp"] = std::move(groups);
  }
  if (!c.compoundClips.empty()) {
    Json clips = Json::object();
    for (const auto& [id, clip] : c.compoundClips) clips[id] = toJson(clip);
    json["cmp"] = std::move(clips);
  }
  // A main track left out here comes back as defaultMainTrack(), so hasDefaultState and that
  // function have to agree.
  if (!c.mainTrack.hasDefaultState()) json["main"] = toJson(c.mainTrack);
  if (!c.gaps.empty()) {
    Json gaps = Json::object();
    for (const auto& [id, ms] : c.gaps) gaps[id] = ms;
    json["gaps"] = std::move(gaps);
  }
  return json;
}

std::string encode(const ReelComposition& composition) { return toJson(composition).dump(); }

ReelComposition reelCompositionFromJson(const Json& json) {
  requireObject(json, "composition");
  ReelComposition c;
  c.captions = captionTrackFromJson(objectOrEmpty(json, "captions"));
  c.texts = readList<TextOverlay>(json, "texts", textOverlayFromJson);
  c.images = readList<ImageOverlay>(json, "images", imageOverlayFromJson);
  c.settingsBySegment = readSettingsMap(findValue(json, "fx"), "fx");
  c.audioClips = readList<AudioClip>(json, "audio", audioClipFromJson);
  c.audioMix = audioMixFromJson(objectOrEmpty(json, "mix"));
  c.lutPath = readOptional<std::string>(json, "lut");
  // Read as 64 bits because 0xFF000000 is 4278190080, above the int32_t maximum of 2147483647.
  c.backgroundColor = readOr<int64_t>(json, "bg", 0xFF000000);
  c.canvasBackground = canvasBackgroundFromJson(findValue(json, "cbg"));
  c.tracks = readList<Track>(json, "tracks", trackFromJson);
  c.videos = readList<VideoClip>(json, "videos", videoClipFromJson);
  c.effects = readList<EffectClip>(json, "effects", effectClipFromJson);
  std::vector<int64_t> markers;
  for (const Json& marker : arrayOrEmpty(json, "mk")) markers.push_back(truncatedAs(marker, "mk"));
  // The stored order is not relied on: 900, 100 becomes 100, 900, and equal markers both stay.
  std::sort(markers.begin(), markers.end());
  c.markers = std::move(markers);
  c.colorAdjustments = colorAdjustmentsFromJson(objectOrEmpty(json, "grade"));
  if (const Json* graph = findValue(json, "gg")) {
    c.gradeGraph = gradeGraphFromJson(requireArray(*graph, "gg"));
  }
  c.multicam = multicamFromJson(findValue(json, "mc"));
  std::vector<SharedList<std::string>> groups;
  for (const Json& group : arrayOrEmpty(json, "grp")) {
    std::vector<std::string> ids;
    for (const Json& id : requireArray(group, "grp"))
      ids.push_back(valueAs<std::string>(id, "grp"));
    groups.emplace_back(std::move(ids));
  }
  c.groups = std::move(groups);
  if (const Json* clips = findValue(json, "cmp")) {
    std::map<std::string, CompoundClip> map;
    for (const auto& [id, value] : requireObject(*clips, "cmp").items()) {
      map.emplace(id, compoundClipFromJson(requireObject(value, "cmp")));
    }
    c.compoundClips = std::move(map);
  }
  c.mainTrack = mainTrackFromJson(findValue(json, "main"));
  if (const Json* gaps = findValue(json, "gaps")) {
    std::map<std::string, int64_t> map;
    for (const auto& [id, value] : requireObject(*gaps, "gaps").items()) {
      const int64_t ms = truncatedAs(value, "gaps");
      // Gaps of zero or less are dropped: 1 is kept, while 0 or -5 leaves no entry.
      if (ms >= 1) map.emplace(id, ms);
    }
    c.gaps = std::move(map);
  }
  return c;
}

ReelComposition decodeReelComposition(const std::optional<std::string>& text) {
  // Missing and empty text both give a default-constructed composition before the parser is
  // reached.
  if (!text || text->empty()) return {};
  const Json json = parseJsonDocument(*text);
  return reelCompositionFromJson(json).withDefaultTracks();
}

}  // namespace tandrel
