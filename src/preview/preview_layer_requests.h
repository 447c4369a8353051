#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "preview/audio_clip_players.h"
#include "preview/video_layer_players.h"
#include "timeline/audio_mix_settings.h"
#include "timeline/overlay_items.h"
#include "timeline/timed_clips.h"

namespace tandrel {

// The arguments of one VideoLayerPlayers::sync.
struct VideoLayerRequest {
  std::vector<VideoClip> items;
  int64_t timeMs = 0;
  std::set<std::string> silentIds;
  std::map<std::string, double> pans;
  VideoLayerPlayers::PathResolver resolvePath;
  bool playing = false;
};

// The arguments of one AudioClipPlayers::sync.
struct AudioLayerRequest {
  std::vector<AudioClip> items;
  int64_t timeMs = 0;
  AudioMixSettings mix;
  std::set<std::string> silencedIds;
  std::map<std::string, double> pans;
  bool playing = false;
  bool ducking = false;
  AudioClipPlayers::SourceResolver resolveSource;
};

}  // namespace tandrel
