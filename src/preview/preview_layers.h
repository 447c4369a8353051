#pragma once

#include <memory>
#include <optional>

#include "audio/voice_effect.h"
#include "preview/editor_playback_state.h"
#include "preview/preview_layer_requests.h"

namespace tandrel {

// How the main media player of the preview sounds.
struct MainPlayerSound {
  double volume = 100;  // 0..100
  // Played live as a filter; neutral while the segment's sound comes from a
  // voice clip.
  VoiceEffect effect{};
  double pan = 0;  // the main track's, -1..1

  bool operator==(const MainPlayerSound&) const = default;
};

// Everything that sounds and shows beside the main sequence at the layer
// time.
struct PreviewLayerPlan {
  MainPlayerSound main;
  AudioLayerRequest audio;
  VideoLayerRequest video;
};

// The plan of the effective composition (disabled items left out) at the
// layer time; none without a reel. The layer lists are made once for each
// composition and set of assets (kept in the state) and shared by the plans
// of every time; commits that change only texts, images, effects, captions
// or groups keep them. Secondary media carry derived ids:
// "multicam:" + segment id (the main angle's sound under a segment cut from
// another angle), "voice:" + segment or video clip id (its sound with the
// voice effect), "mask:" + video clip id (its background matte) and
// "transition:" + segment id (the incoming segment of a transition).
std::optional<PreviewLayerPlan> planPreviewLayers(const EditorPlaybackState& state);

// The layer lists of the timeline's current composition and the assets, as
// planPreviewLayers makes them. Reads only the controller's snapshot and
// the assets: callable on a worker while the controller is not yet used on
// the main loop (an opening makes them beside its caption cues); handed to
// the state's layerLists with the same assets, the first plan uses them.
std::shared_ptr<const PreviewLayerLists> makePreviewLayerLists(
    const TimelineController& timeline, std::shared_ptr<const MediaAssets> assets);

// Applies the plan: the main media player's volume (sent only when it
// changes) and audio filter, then starts both layer synchronisations
// without waiting. Calling it again with the same reel, time and playing
// state changes no player. Nothing without a reel.
void syncPreviewLayers(EditorPlaybackState& state);

// Starts runs of the two real player sets, which must outlive the state's
// use of them; a run's failure is logged.
PreviewLayerSyncs layerSyncsOn(VideoLayerPlayers& videos, AudioClipPlayers& audio);

}  // namespace tandrel
