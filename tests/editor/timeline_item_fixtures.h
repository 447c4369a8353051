#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "captions/caption_cue.h"
#include "timeline/overlay_items.h"
#include "timeline/track.h"

// Small items of the timeline's lanes for the gesture and drop tests.
namespace tandrel::testing {

inline Track laneTrack(std::string id, TrackKind kind, bool locked = false) {
  Track t;
  t.id = std::move(id);
  t.kind = kind;
  t.locked = locked;
  return t;
}

inline TextOverlay titleOn(std::string id, std::string trackId, int64_t start, int64_t end) {
  TextOverlay t;
  t.id = std::move(id);
  t.trackId = std::move(trackId);
  t.text = "T " + t.id;
  t.start = start;
  t.end = end;
  return t;
}

// An overlay video of the asset "asset".
inline VideoClip clipOn(std::string id, std::string trackId, int64_t start, int64_t duration) {
  VideoClip v;
  v.id = std::move(id);
  v.trackId = std::move(trackId);
  v.path = "/media/v.mp4";
  v.start = start;
  v.duration = duration;
  v.assetId = "asset";
  return v;
}

// A caption line of one word over [start, end].
inline CaptionCue captionCue(std::optional<std::string> id, int64_t start, int64_t end) {
  CaptionCue c;
  c.start = start;
  c.end = end;
  c.lineId = std::move(id);
  c.words.push_back({.start = start, .end = end, .text = "hi"});
  return c;
}

}  // namespace tandrel::testing
