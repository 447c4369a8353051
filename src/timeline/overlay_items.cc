/*
 * Works out values derived from overlay items, such as the transform or source position at a
 * timeline time, and converts video, image and text items to and from JSON. The writers leave out
 * many fields that hold their default, and the readers fill in the same default. Keys and defaults
 * therefore form a contract between the two: changing one side alone alters how saved projects
 * load.
 */
#include "timeline/overlay_items.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/json_read.h"
#include "timeline/json_fields.h"
#include "timeline/time_math.h"

namespace tandrel {

TransformSample VideoClip::transformAt(int64_t time) const {
  // Keys count from the clip's start, so time 2600 in a clip starting at 2000 is looked up at 600.
  // The braces follow the sample's field order: opacity, rotation, scale, x, y; the clip's width
  // serves as scale.
  return interpolateKeyframes(keyframes.items(), time - start, {opacity, rotation, width, x, y});
}

TransformSample ImageOverlay::transformAt(int64_t time) const {
  return interpolateKeyframes(keyframes.items(), time - start, {opacity, rotation, width, x, y});
}

TransformSample TextOverlay::transformAt(int64_t time) const {
  // A text has a fixed 1 for static opacity and scale; just its keyframes can give other values.
  return interpolateKeyframes(keyframes.items(), time - start, {1, rotation, 1, x, y});
}

int64_t VideoClip::sourceSpanMs() const {
  // Source time used by the clip: 3000 ms on the timeline at speed 1.5 covers 4500 ms. Halves
  // round away from zero, so 333 ms at speed 0.5 gives 167.
  return static_cast<int64_t>(std::llround(static_cast<double>(duration) * speed));
}

int64_t VideoClip::sourceTimeAt(int64_t timelineMs) const {
  const auto elapsed =
      static_cast<int64_t>(std::llround(static_cast<double>(timelineMs - start) * speed));
  // Times outside the clip stick to its first or last source position. With start 1000, duration
  // 2000, speed 2 and sourceIn 500, time 1500 gives 1500 and time 5000 gives 4500. The clamp needs
  // a source span of at least 0.
  return sourceIn + std::clamp<int64_t>(elapsed, 0, sourceSpanMs());
}

std::optional<BackgroundMatte> VideoClip::matteIfCovering() const {
  if (!backgroundMatte) return std::nullopt;
  const BackgroundMatte& m = *backgroundMatte;
  // The matte must start no later than the clip's source range and may end up to 50 ms before it
  // does. For a range of 1000-5000, a matte from 1000 passes with a duration of 3950 and fails
  // with 3949. A matte that falls short stays stored on the clip.
  if (m.sourceStart > sourceIn || m.sourceStart + m.duration + 50 < sourceIn + sourceSpanMs())
    return std::nullopt;
  return m;
}

bool ImageOverlay::isGif() const {
  // Without this test the subtraction below would wrap around for a shorter path and substr would
  // throw.
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  // The parameter is unsigned char because tolower is undefined for negative values, which bytes
  // of a non-ASCII path can have as plain char.
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".gif";
}

bool CompareClipsByStartDistance::operator()(const VideoClip& a, const VideoClip& b) const {
  // Orders by distance from the comparator's time, on either side: for time 1000, clips starting
  // at 800 and 1200 count as equal. The strict comparison is what standard sorting requires.
  return std::llabs(a.start - time) < std::llabs(b.start - time);
}

namespace {

std::optional<PowerWindow> maskFromJson(const Json& json) {
  const Json* mask = objectOrNone(json, "msk");
  return mask ? powerWindowFromJson(*mask) : std::nullopt;
}

VoiceEffect voiceFromJson(const Json& json) {
  const Json* voice = findValue(json, "vfx");
  // A missing key means the default effect. The writer drops an inactive effect, so any settings
  // it had are not restored on load.
  return voice ? voiceEffectFromJson(*voice) : VoiceEffect{};
}

}  // namespace

Json toJson(const VideoClip& clip) {
  // The reader requires id, path, s and d, so these must be written whatever their value.
  Json json = {{"id", clip.id},   {"tr", clip.trackId}, {"path", clip.path},
               {"s", clip.start}, {"d", clip.duration}, {"in", clip.sourceIn}};
  // Left out at 1, the value the reader assumes. The conditional fields below follow the same
  // pattern.
  if (clip.speed != 1) json["spd"] = clip.speed;
  if (clip.filter != FilterPreset::none) json["flt"] = nameOf(clip.filter);
  if (clip.animationIn != OverlayAnimation::none) json["ain"] = nameOf(clip.animationIn);
  if (clip.animationOut != OverlayAnimation::none) json["aout"] = nameOf(clip.animationOut);
  if (clip.chromaKey) json["ck"] = toJson(*clip.chromaKey);
  if (clip.backgroundMatte) json["bgm"] = toJson(*clip.backgroundMatte);
  if (clip.mask) json["msk"] = toJson(*clip.mask);
  json["x"] = clip.x;
  json["y"] = clip.y;
  json["w"] = clip.width;
  if (clip.rotation != 0) json["rot"] = clip.rotation;
  json["op"] = clip.opacity;
  json["vol"] = clip.volume;
  json["audio"] = clip.keepAudio;
  if (clip.assetId) json["asset"] = *clip.assetId;
  if (!clip.keyframes.empty()) json["kf"] = toJson(clip.keyframes);
  if (!clip.clipEffects.empty()) json["efx"] = toJson(clip.clipEffects);
  if (clip.scaleY != 1) json["sy"] = clip.scaleY;
  if (clip.blend != OverlayBlend::normal) json["blend"] = nameOf(clip.blend);
  if (clip.disabled) json["dis"] = true;
  if (clip.linkId) json["lk"] = *clip.linkId;
  if (clip.voiceEffect.isActive()) json["vfx"] = toJson(clip.voiceEffect);
  if (clip.reframe) json["acr"] = toJson(*clip.reframe);
  return json;
}

VideoClip videoClipFromJson(const Json& json) {
  requireObject(json, "video clip");
  VideoClip clip;
  clip.id = requireKey<std::string>(json, "id");
  clip.trackId = readOr<std::string>(json, "tr", "");
  clip.path = requireKey<std::string>(json, "path");
  clip.start = requireTruncated(json, "s");
  clip.duration = requireTruncated(json, "d");
  clip.sourceIn = truncatedOr(json, "in", 0);
  // Limits a stored speed to 0.25-4: 8 loads as 4 and 0 as 0.25, so source time keeps advancing
  // with the timeline.
  clip.speed = clampTo(readOr<double>(json, "spd", 1), 0.25, 4.0);
  // Enums are stored by name, so renaming a value's stored name affects existing projects, while
  // reordering the enum does not.
  clip.filter = tolerantEnum(json, "flt", FilterPreset::none);
  clip.animationIn = tolerantEnum(json, "ain", OverlayAnimation::none);
  clip.animationOut = tolerantEnum(json, "aout", OverlayAnimation::none);
  clip.chromaKey = chromaKeyFromJson(findValue(json, "ck"));
  clip.backgroundMatte = backgroundMatteFromJson(findValue(json, "bgm"));
  clip.mask = maskFromJson(json);
  clip.x = readOr<double>(json, "x", 0.5);
  clip.y = readOr<double>(json, "y", 0.5);
  clip.width = readOr<double>(json, "w", 0.5);
  clip.rotation = readOr<double>(json, "rot", 0);
  clip.opacity = readOr<double>(json, "op", 1);
  clip.volume = readOr<double>(json, "vol", 1);
  clip.keepAudio = readOr<bool>(json, "audio", true);
  clip.assetId = readOptional<std::string>(json, "asset");
  clip.keyframes = readKeyframeList(findValue(json, "kf"));
  clip.clipEffects = readClipEffects(findValue(json, "efx"));
  clip.scaleY = readOr<double>(json, "sy", 1);
  clip.blend = tolerantEnum(json, "blend", OverlayBlend::normal);
  clip.disabled = readOr<bool>(json, "dis", false);
  clip.linkId = readOptional<std::string>(json, "lk");
  clip.voiceEffect = voiceFromJson(json);
  clip.reframe = reframeSettingsFromJson(findValue(json, "acr"));
  return clip;
}

Json toJson(const ImageOverlay& image) {
  // An image stores its end under "e", where a video clip stores a duration under "d".
  Json json = {{"id", image.id},   {"path", image.path},  {"s", image.start},
               {"e", image.end},   {"x", image.x},        {"y", image.y},
               {"w", image.width}, {"op", image.opacity}, {"kb", image.kenBurns}};
  // An empty track id is left out and comes back as empty.
  if (!image.trackId.empty()) json["tr"] = image.trackId;
  if (image.rotation != 0) json["rot"] = image.rotation;
  if (image.animationIn != OverlayAnimation::none) json["ain"] = nameOf(image.animationIn);
  if (image.animationOut != OverlayAnimation::none) json["aout"] = nameOf(image.animationOut);
  if (!image.keyframes.empty()) json["kf"] = toJson(image.keyframes);
  if (image.scaleY != 1) json["sy"] = image.scaleY;
  if (image.blend != OverlayBlend::normal) json["blend"] = nameOf(image.blend);
  if (image.disabled) json["dis"] = true;
  if (image.chromaKey) json["ck"] = toJson(*image.chromaKey);
  if (image.mask) json["msk"] = toJson(*image.mask);
  return json;
}

ImageOverlay imageOverlayFromJson(const Json& json) {
  requireObject(json, "image overlay");
  ImageOverlay image;
  image.id = requireKey<std::string>(json, "id");
  image.path = requireKey<std::string>(json, "path");
  image.start = requireTruncated(json, "s");
  image.end = requireTruncated(json, "e");
  image.x = readOr<double>(json, "x", 0.5);
  image.y = readOr<double>(json, "y", 0.5);
  // The fallback width is 0.3 here, against 0.5 for a video clip.
  image.width = readOr<double>(json, "w", 0.3);
  image.opacity = readOr<double>(json, "op", 1);
  image.kenBurns = readOr<bool>(json, "kb", false);
  image.trackId = readOr<std::string>(json, "tr", "");
  image.rotation = readOr<double>(json, "rot", 0);
  image.animationIn = tolerantEnum(json, "ain", OverlayAnimation::none);
  image.animationOut = tolerantEnum(json, "aout", OverlayAnimation::none);
  image.keyframes = readKeyframeList(findValue(json, "kf"));
  image.scaleY = readOr<double>(json, "sy", 1);
  image.blend = tolerantEnum(json, "blend", OverlayBlend::normal);
  image.disabled = readOr<bool>(json, "dis", false);
  image.chromaKey = chromaKeyFromJson(findValue(json, "ck"));
  image.mask = maskFromJson(json);
  return image;
}

Json toJson(const TextOverlay& text) {
  // The animation is written even at its default. The reader falls back to pop, so leaving out any
  // other value would turn it into pop on load.
  Json json = {{"id", text.id}, {"text", text.text},           {"s", text.start},
               {"e", text.end}, {"style", toJson(text.style)}, {"x", text.x},
               {"y", text.y},   {"rot", text.rotation},        {"anim", nameOf(text.animation)}};
  if (text.loop != TextLoop::none) json["loop"] = nameOf(text.loop);
  if (!text.trackId.empty()) json["tr"] = text.trackId;
  if (text.disabled) json["dis"] = true;
  if (!text.keyframes.empty()) json["kf"] = toJson(text.keyframes);
  return json;
}

TextOverlay textOverlayFromJson(const Json& json) {
  requireObject(json, "text overlay");
  TextOverlay text;
  text.id = requireKey<std::string>(json, "id");
  text.text = requireKey<std::string>(json, "text");
  text.start = requireTruncated(json, "s");
  text.end = requireTruncated(json, "e");
  // A missing style is read from an empty object, which leaves the defaults to
  // captionStyleFromJson.
  text.style = captionStyleFromJson(objectOrEmpty(json, "style"));
  text.x = readOr<double>(json, "x", 0.5);
  // Without a stored y, a text sits at 0.2, not at the 0.5 used for videos and images.
  text.y = readOr<double>(json, "y", 0.2);
  text.rotation = readOr<double>(json, "rot", 0);
  text.animation = tolerantEnum(json, "anim", TextAnimation::pop);
  text.loop = tolerantEnum(json, "loop", TextLoop::none);
  text.trackId = readOr<std::string>(json, "tr", "");
  text.disabled = readOr<bool>(json, "dis", false);
  text.keyframes = readKeyframeList(findValue(json, "kf"));
  return text;
}

}  // namespace tandrel
