#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/timer_clock.h"
#include "preview/audio_clip_players.h"
#include "preview/playback_entry.h"
#include "preview/preview_layer_requests.h"

namespace tandrel {

class PreviewPlayer;
struct PreviewLayerLists;
class TimelineController;
struct PreviewOverride;
struct TimelineLayout;
struct WaveformData;

using MediaAssets = std::map<std::string, MediaAsset>;

// Starts the two layer synchronisations without waiting for them.
struct PreviewLayerSyncs {
  std::function<void(VideoLayerRequest)> video;
  std::function<void(AudioLayerRequest)> audio;
};

// Measures how long the editor's own shuttle has run.
struct ShuttleStopwatch {
  std::optional<TimerClock::TimePoint> startedAt;
  int64_t elapsedMs = 0;

  void start(TimerClock::TimePoint now);
  void stop(TimerClock::TimePoint now);
  // The time since the last start or lap (plus what was kept while
  // stopped); starts again from now.
  int64_t lap(TimerClock::TimePoint now);
};

// What the reel editor keeps for its preview: the open reel, the playhead,
// the playlist it last loaded and the players. The editor screen owns it
// and calls the playback routines (preview_playlist.h, preview_layers.h,
// editor_playback.h) from its listeners and commands. Pointers are not
// owned and outlive their use by the routines. Main thread only.
struct EditorPlaybackState {
  // The open reel; without one every playback routine does nothing.
  TimelineController* timeline = nullptr;
  // The project's media assets by id; shared, so resolvers handed to the
  // layer players may read it after the call.
  std::shared_ptr<const MediaAssets> assets = std::make_shared<const MediaAssets>();

  int64_t playheadMs = 0;
  // The time a drag asked for and the preview has not reached yet.
  std::optional<int64_t> pendingSeekMs;
  // Seeks still loading; while one runs, player positions belong to the
  // playlist being replaced and are not mapped to the playhead. Shared: a
  // load may end after the state is gone.
  std::shared_ptr<int> seeksInFlight = std::make_shared<int>(0);
  // The rate the editor follows during playback (speed curves).
  double currentRate = 1.0;

  std::vector<PlaybackEntry> lastPlaylist;
  // The layout lastPlaylist was built from; compared to the present one to
  // tell whether an edit needs a reload.
  std::shared_ptr<const TimelineLayout> lastPlaylistLayout;

  // The layout the last reload check saw.
  std::shared_ptr<const TimelineLayout> lastCheckedLayout;

  // The composition a panel lets the user try out, as last applied, and the
  // playhead to return to when it ends.
  std::shared_ptr<const PreviewOverride> activeOverride;
  int64_t playheadBeforeOverrideMs = 0;
  bool overrideLoopBusy = false;
  // Playback repeats the marked in/out range.
  bool loopMarkedRange = false;
  bool markedLoopBusy = false;

  // The editor's preview player (created with preloading on).
  PreviewPlayer* preview = nullptr;
  // The overlay video and audio clip player sets (layerSyncsOn).
  PreviewLayerSyncs layerSyncs;
  // The layer lists of the composition and assets last planned: kept by
  // planPreviewLayers (preview_layers.h), which makes them again once
  // what they read of the reel, its tried-out composition or the assets
  // changed.
  mutable std::shared_ptr<const PreviewLayerLists> layerLists;

  // Waveforms by media file path, for the speech test of music ducking.
  std::map<std::string, std::shared_ptr<const WaveformData>> waveforms;
  // Processed voice files of clips with a voice effect; none yet means the
  // effect plays live as a filter.
  AudioClipPlayers::SourceResolver voiceCache = [](const AudioClip&) {
    return std::optional<ProcessedAudio>();
  };

  // The editor's own shuttle.
  std::shared_ptr<TimerClock> clock;
  TimerClock::TimerId shuttleTimer = 0;
  ShuttleStopwatch shuttleStopwatch;
  double shuttleRate = 0;  // signed

  bool shown = true;
  // Asks the screen to rebuild.
  std::function<void()> rebuild;
  // Told when playback alone moved the playhead (the screen updates only
  // what shows the time).
  std::function<void()> onPlayhead;

  // The time the secondary layers follow: the pending seek target when one
  // is set, else the playhead.
  int64_t layerTimeMs() const { return pendingSeekMs.value_or(playheadMs); }
  bool seekPending() const { return pendingSeekMs.has_value() || *seeksInFlight > 0; }
};

}  // namespace tandrel
