#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "preview/audio_clip_players.h"
#include "preview/video_layer_players.h"
#include "timeline/audio_mix_settings.h"
#include "timeline/overlay_items.h"
#include "timeline/timed_clips.h"

namespace tandrel {

// The overlay video layers of a composition with how each is heard: the
// same at every time, so the requests of successive times share them.
struct VideoLayerItems {
  std::vector<VideoClip> items;
  // Layers heard at volume 0.
  std::set<std::string> silentIds;
  // -1..1 by layer id (0 when absent).
  std::map<std::string, double> pans;

  bool operator==(const VideoLayerItems&) const = default;
};

// The arguments of one VideoLayerPlayers::sync.
struct VideoLayerRequest {
  std::shared_ptr<const VideoLayerItems> layers = std::make_shared<const VideoLayerItems>();
  int64_t timeMs = 0;
  VideoLayerPlayers::PathResolver resolvePath;
  bool playing = false;
};

// The audio clips of a composition with how each is heard, shared like
// VideoLayerItems.
struct AudioLayerItems {
  std::vector<AudioClip> items;
  // Clips heard at volume 0.
  std::set<std::string> silencedIds;
  // -1..1 by clip id.
  std::map<std::string, double> pans;

  bool operator==(const AudioLayerItems&) const = default;
};

// The arguments of one AudioClipPlayers::sync.
struct AudioLayerRequest {
  std::shared_ptr<const AudioLayerItems> clips = std::make_shared<const AudioLayerItems>();
  int64_t timeMs = 0;
  AudioMixSettings mix;
  bool playing = false;
  bool ducking = false;
  AudioClipPlayers::SourceResolver resolveSource;
};

}  // namespace tandrel
