#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audio/voice_effect.h"
#include "captions/caption_enums.h"
#include "captions/caption_style.h"
#include "color/color_enums.h"
#include "color/node_mask.h"
#include "core/json_fwd.h"
#include "timeline/clip_records.h"
#include "timeline/keyframe.h"
#include "timeline/reframe_settings.h"

namespace tandrel {

// Canvas items: positions are centre fractions of the frame, widths fractions
// of the frame width, rotations degrees, opacities 0..1. An empty `trackId`
// means none (the composition puts the item on a default track).

// A video on a video track, playing its source from `sourceIn` for
// `duration` ms of timeline at `speed`. Copies keep `id`, `keepAudio` and
// `assetId`.
struct VideoClip {
  std::optional<ReframeSettings> reframe{};
  VoiceEffect voiceEffect{};
  std::optional<std::string> linkId{};
  std::optional<PowerWindow> mask{};
  std::string id{};
  std::string trackId{};
  std::string path{};
  std::optional<BackgroundMatte> backgroundMatte{};
  std::optional<ChromaKey> chromaKey{};
  double speed = 1;  // source ms per timeline ms, 0.25..4 when read
  FilterPreset filter = FilterPreset::none;
  OverlayAnimation animationIn = OverlayAnimation::none;
  OverlayAnimation animationOut = OverlayAnimation::none;
  bool disabled = false;
  double scaleY = 1;
  OverlayBlend blend = OverlayBlend::normal;
  SharedList<ClipEffect> clipEffects{};
  KeyframeList keyframes{};
  int64_t start = 0;
  int64_t duration = 0;
  int64_t sourceIn = 0;
  double x = 0.5;
  double y = 0.5;
  double width = 0.5;
  double rotation = 0;
  double opacity = 1;
  double volume = 1;
  bool keepAudio = true;  // the clip's own sound is heard
  std::optional<std::string> assetId{};

  int64_t end() const { return start + duration; }
  int64_t endMs() const { return end(); }
  // The source the clip plays: its duration times its speed, to the nearest
  // ms.
  int64_t sourceSpanMs() const;
  // The source time played at a timeline time: the in point plus the
  // elapsed time times the speed (rounded), within the played span.
  int64_t sourceTimeAt(int64_t timelineMs) const;
  // The background matte when it covers the whole played span (its end may
  // fall up to 50 ms short); nothing otherwise.
  std::optional<BackgroundMatte> matteIfCovering() const;
  // The transform at a timeline time.
  TransformSample transformAt(int64_t time) const;
  bool operator==(const VideoClip&) const = default;
};

// An image or sticker on a video or sticker track. Copies keep `id`.
struct ImageOverlay {
  std::optional<PowerWindow> mask{};
  std::optional<ChromaKey> chromaKey{};
  std::string id{};
  std::string path{};
  bool disabled = false;
  double scaleY = 1;
  OverlayBlend blend = OverlayBlend::normal;
  KeyframeList keyframes{};
  double rotation = 0;
  OverlayAnimation animationIn = OverlayAnimation::none;
  OverlayAnimation animationOut = OverlayAnimation::none;
  std::string trackId{};
  int64_t start = 0;
  int64_t end = 0;
  double x = 0.5;
  double y = 0.5;
  double width = 0.3;
  double opacity = 1;
  bool kenBurns = false;  // slow zoom over the span

  // An animated GIF, by the name's ending in any letter case.
  bool isGif() const;
  TransformSample transformAt(int64_t time) const;
  bool operator==(const ImageOverlay&) const = default;
};

// A text layer on a text track. Copies keep `id`.
struct TextOverlay {
  bool disabled = false;
  KeyframeList keyframes{};
  std::string id{};
  std::string text{};
  std::string trackId{};
  int64_t start = 0;
  int64_t end = 0;
  CaptionStyle style{};
  double x = 0.5;
  double y = 0.2;
  double rotation = 0;
  TextAnimation animation = TextAnimation::pop;
  TextLoop loop = TextLoop::none;

  TransformSample transformAt(int64_t time) const;
  bool operator==(const TextOverlay&) const = default;
};

// Orders overlay videos by the distance of their start from `time`, nearest
// first (the preview's choice of the videos to keep players for).
struct CompareClipsByStartDistance {
  int64_t time = 0;
  bool operator()(const VideoClip& a, const VideoClip& b) const;
};

Json toJson(const VideoClip& clip);
VideoClip videoClipFromJson(const Json& json);
Json toJson(const ImageOverlay& image);
ImageOverlay imageOverlayFromJson(const Json& json);
Json toJson(const TextOverlay& text);
TextOverlay textOverlayFromJson(const Json& json);

}  // namespace tandrel
