/*
 * Derives a segment's effective transform and colour values from its settings, and writes and
 * reads the settings as JSON with short keys. The writer leaves many fields out while they hold
 * their default, and the reader puts the same default back for a missing key. A default therefore
 * stands in the struct, in the writer's test and in the reader's fallback, and the three have to
 * change together, or stored reels read back with other values.
 */
#include "timeline/segment_settings.h"

#include "core/json_read.h"
#include "timeline/json_fields.h"

namespace tandrel {

TransformSample SegmentSettings::staticSample() const {
  // The values are matched by position, so this order has to follow TransformSample.
  return {opacity, rotation, scale, offsetX, offsetY};
}

bool SegmentSettings::hasColorAdjust() const {
  // Any look counts, whatever its numbers are. Denoise, sharpen and levels are not part of this
  // test; hasLevels covers the last.
  return brightness != 0 || contrast != 1 || saturation != 1 || filter != FilterPreset::none ||
         temperature != 0 || shadows != 0 || highlights != 0;
}

ColorAdjustValues SegmentSettings::colorAdjustValues() const {
  const FilterPresetNumbers p = numbersOf(filter);
  // Temperature moves red and blue in opposite directions and leaves green alone: 0.5 gives t =
  // 0.06, so red is multiplied by 1.06 and blue by 0.94.
  const double t = temperature * 0.12;
  return {p.redGain * (1 + t),
          p.greenGain,
          p.blueGain * (1 - t),
          brightness + p.brightness,
          contrast * p.contrast,
          saturation * p.saturation,
          shadows,
          highlights};
}

const SegmentSettings& defaultSegmentSettings() {
  // Built once on the first call, even if several threads ask together, so callers can hold on to
  // the reference.
  static const SegmentSettings defaults;
  return defaults;
}

Json toJson(const SegmentSettings& s) {
  // Speed, zoom start and end, transition and its length, brightness, contrast and saturation are
  // written even at their defaults.
  Json json = {{"speed", s.speed}, {"z0", s.zoomStart}, {"z1", s.zoomEnd}};
  if (s.zoomX != 0.5) json["zx"] = s.zoomX;
  if (s.zoomY != 0.5) json["zy"] = s.zoomY;
  if (s.zoomRampMs > 0) json["zr"] = s.zoomRampMs;
  json["tr"] = nameOf(s.transition);
  json["trMs"] = s.transitionMs;
  json["br"] = s.brightness;
  json["ct"] = s.contrast;
  json["sat"] = s.saturation;
  if (s.filter != FilterPreset::none) json["flt"] = nameOf(s.filter);
  if (s.temperature != 0) json["temp"] = s.temperature;
  if (!s.effects.empty()) json["efx"] = toJson(s.effects);
  if (s.scale != 1) json["sc"] = s.scale;
  if (s.scaleY != 1) json["sy"] = s.scaleY;
  if (s.offsetX != 0) json["ox"] = s.offsetX;
  if (s.offsetY != 0) json["oy"] = s.offsetY;
  if (s.rotation != 0) json["rot"] = s.rotation;
  if (s.opacity != 1) json["op"] = s.opacity;
  if (s.shadows != 0) json["shd"] = s.shadows;
  if (s.highlights != 0) json["hlt"] = s.highlights;
  if (s.denoise != 0) json["dn"] = s.denoise;
  if (s.sharpen != 0) json["shp"] = s.sharpen;
  // Written whatever their count; hasLevels decides whether they have an effect.
  if (!s.levels.empty()) json["lvl"] = s.levels.items();
  if (s.stabilization) json["stb"] = toJson(*s.stabilization);
  if (s.reframe) json["acr"] = toJson(*s.reframe);
  // A graph without nodes is left out and so reads back as no graph at all.
  if (s.gradeGraph && !s.gradeGraph->nodes.empty()) json["gg"] = gradeGraphToJson(*s.gradeGraph);
  if (s.speedCurve != SpeedCurve::none) json["crv"] = nameOf(s.speedCurve);
  if (s.holdMs > 0) json["hold"] = s.holdMs;
  if (s.reversed) json["rev"] = true;
  if (s.reversedPath) json["revp"] = *s.reversedPath;
  if (s.canvasBackground) json["cbg"] = toJson(*s.canvasBackground);
  // An inactive voice effect is left out, and the reader then makes a default one.
  if (s.voiceEffect.isActive()) json["vfx"] = toJson(s.voiceEffect);
  if (s.beauty.anyAboveZero()) json["bty"] = toJson(s.beauty);
  if (s.volume != 1) json["vol"] = s.volume;
  if (s.linkId) json["lk"] = *s.linkId;
  if (!s.keyframes.empty()) json["kf"] = toJson(s.keyframes);
  return json;
}

SegmentSettings segmentSettingsFromJson(const Json& json) {
  requireObject(json, "segment settings");
  // Starts from the defaults, so a field that is not assigned below keeps its initial value.
  SegmentSettings s;
  s.speed = readOr<double>(json, "speed", 1);
  s.zoomStart = readOr<double>(json, "z0", 1);
  s.zoomEnd = readOr<double>(json, "z1", 1);
  s.zoomX = readOr<double>(json, "zx", 0.5);
  s.zoomY = readOr<double>(json, "zy", 0.5);
  s.zoomRampMs = truncatedOr(json, "zr", 0);
  s.transition = tolerantEnum(json, "tr", TransitionType::cut);
  s.transitionMs = truncatedOr(json, "trMs", 400);
  s.brightness = readOr<double>(json, "br", 0);
  s.contrast = readOr<double>(json, "ct", 1);
  s.saturation = readOr<double>(json, "sat", 1);
  s.filter = tolerantEnum(json, "flt", FilterPreset::none);
  s.temperature = readOr<double>(json, "temp", 0);
  s.effects = readClipEffects(findValue(json, "efx"));
  s.scale = readOr<double>(json, "sc", 1);
  s.scaleY = readOr<double>(json, "sy", 1);
  s.offsetX = readOr<double>(json, "ox", 0);
  s.offsetY = readOr<double>(json, "oy", 0);
  s.rotation = readOr<double>(json, "rot", 0);
  s.opacity = readOr<double>(json, "op", 1);
  s.shadows = readOr<double>(json, "shd", 0);
  s.highlights = readOr<double>(json, "hlt", 0);
  s.denoise = readOr<double>(json, "dn", 0);
  s.sharpen = readOr<double>(json, "shp", 0);
  std::vector<double> levels;
  // A missing list gives no levels. The count is not checked here, so a list of another length
  // than six is kept but hasLevels ignores it.
  for (const Json& level : arrayOrEmpty(json, "lvl"))
    levels.push_back(valueAs<double>(level, "lvl"));
  s.levels = std::move(levels);
  s.stabilization = stabilizationFromJson(findValue(json, "stb"));
  s.reframe = reframeSettingsFromJson(findValue(json, "acr"));
  // Without the key the graph stays unset, which hasActiveGrade treats as no grade.
  if (const Json* graph = findValue(json, "gg")) s.gradeGraph = gradeGraphFromJson(*graph);
  s.speedCurve = tolerantEnum(json, "crv", SpeedCurve::none);
  s.holdMs = truncatedOr(json, "hold", 0);
  s.reversed = readOr<bool>(json, "rev", false);
  s.reversedPath = readOptional<std::string>(json, "revp");
  s.canvasBackground = canvasBackgroundFromJson(findValue(json, "cbg"));
  const Json* voice = findValue(json, "vfx");
  s.voiceEffect = voice ? voiceEffectFromJson(*voice) : VoiceEffect{};
  s.beauty = beautySettingsFromJson(findValue(json, "bty"));
  s.volume = readOr<double>(json, "vol", 1);
  s.linkId = readOptional<std::string>(json, "lk");
  s.keyframes = readKeyframeList(findValue(json, "kf"));
  return s;
}

}  // namespace tandrel
