/*
 * Ties timeline edits and player events together through one EditorPlaybackState. Edits go out to
 * the player: a changed override or playlist becomes a detached seek. Positions come back: the
 * playlist entry and file position are mapped to a timeline time, which moves the playhead and may
 * then trigger a loop back to a range start. While a seek is pending, positions and reload checks
 * are skipped, and busy flags keep a loop from starting twice.
 */
#include "preview/editor_preview_sync.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/work_cpu.h"
#include "preview/editor_playback.h"
#include "preview/editor_playback_state.h"
#include "preview/media_player.h"
#include "preview/preview_layers.h"
#include "preview/preview_player.h"
#include "preview/preview_playlist.h"
#include "timeline/ops/markers.h"
#include "timeline/placed_segment.h"
#include "timeline/speed_curve.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace {

// A stopped override within this distance of its range end counts as ended.
constexpr int64_t kOverrideEndSlackMs = 120;
// The player's rate follows a speed curve only past this relative change.
constexpr double kRateTolerance = 0.05;

int64_t timelineLength(const EditorPlaybackState& state) {
  const TimelineLayout& layout = state.timeline->effectiveLayout();
  return std::max<int64_t>(layout.layerEndMs(), 0);
}

int64_t clampToTimeline(const EditorPlaybackState& state, int64_t ms) {
  return std::clamp<int64_t>(ms, 0, timelineLength(state));
}

bool playing(const EditorPlaybackState& state) {
  return state.preview && state.preview->isPlaying().state();
}

// Runs a seek nobody waits for; `then` runs after it ended (also when it
// failed) while `alive` still holds.
Task<void> seekThen(EditorPlaybackState& state, int64_t timeMs, bool autoplay,
                    std::weak_ptr<int> alive, std::function<void()> then) {
  // The callback runs on failure too, because it clears the busy flags that would otherwise block
  // looping for good; the error still goes on to the caller. It works on a plain pointer to the
  // state, hence the look at alive first.
  try {
    co_await seekPreview(state, timeMs, autoplay);
  } catch (...) {
    if (!alive.expired() && then) then();
    throw;
  }
  if (!alive.expired() && then) then();
}

}  // namespace

bool playlistsEqual(const std::vector<PlaybackEntry>& a, const std::vector<PlaybackEntry>* b) {
  return b && a == *b;
}

void onTimelineChanged(EditorPlaybackState& state) {
  if (!state.timeline) return;
  if (state.rebuild) state.rebuild();
  const auto& tried = state.timeline->previewOverride();
  const std::uint64_t syncs = state.layerSyncCount;
  if (tried == state.activeOverride) {
    reloadIfLayoutChanged(state);
  } else {
    applyPreviewOverride(state, tried);
  }
  // A reload's seek has synchronised the layers with the change already;
  // a second run would only queue behind it and do the same again.
  if (state.layerSyncCount == syncs) syncPreviewLayers(state);
}

void reloadIfLayoutChanged(EditorPlaybackState& state) {
  if (!state.timeline) return;
  auto layout = state.timeline->effectiveLayoutShared();
  // Compares the pointers: the same layout object means nothing to check.
  if (layout == state.lastCheckedLayout) return;
  if (!state.preview || !state.preview->playlist() || state.seekPending()) return;
  // Marked as checked only past the tests above, so a layout that arrives during a seek is looked
  // at again by the next call.
  state.lastCheckedLayout = layout;
  WorkScope reload(WorkKind::previewPlayer);
  const auto playlist = buildPreviewPlaylist(state);
  if (playlistsEqual(playlist, &state.lastPlaylist)) {
    // No reload: the look was the edit's own work.
    reload.countToEnclosing();
    return;
  }
  detach(seekPreview(state, clampToTimeline(state, state.playheadMs), playing(state)));
}

void applyPreviewOverride(EditorPlaybackState& state,
                          std::shared_ptr<const PreviewOverride> tried) {
  if (!state.timeline) return;
  // Kept only when no override was active. With the playhead at 5000, trying one that starts at
  // 2000 and then another still returns to 5000.
  if (!state.activeOverride) state.playheadBeforeOverrideMs = state.playheadMs;
  const bool wasActive = state.activeOverride != nullptr;
  state.activeOverride = tried;
  std::weak_ptr<int> alive = state.seeksInFlight;
  if (tried) {
    auto* self = &state;
    // The override may have ended while this seek was loading; the seek then started playback
    // nobody wants, so it is stopped.
    detach(seekThen(state, tried->startMs, true, alive, [self] {
      if (!self->activeOverride && self->preview) detach(self->preview->stop());
    }));
    return;
  }
  if (!wasActive) return;
  if (state.preview) detach(state.preview->stop());
  detach(seekPreview(state, clampToTimeline(state, state.playheadBeforeOverrideMs), false));
}

void loopPreviewOverride(EditorPlaybackState& state) {
  const auto tried = state.activeOverride;
  if (!state.timeline || !tried || state.overrideLoopBusy) return;
  if (tried->endMs <= tried->startMs) return;
  // With an end of 8000, a playing preview restarts from 8000 on, a stopped one already from 7880
  // on, as a player may stop just short of the end.
  const bool ended = playing(state) ? state.playheadMs >= tried->endMs
                                    : state.playheadMs >= tried->endMs - kOverrideEndSlackMs;
  if (!ended) return;
  // The playing listener calls this routine even while a seek is pending, so the flag is what
  // prevents a second restart.
  state.overrideLoopBusy = true;
  auto* self = &state;
  detach(seekThen(state, tried->startMs, true, state.seeksInFlight, [self] {
    self->overrideLoopBusy = false;
    if (!self->activeOverride && self->preview) detach(self->preview->stop());
  }));
}

void loopMarkedRange(EditorPlaybackState& state) {
  // A tried-out composition loops its own range, so the marked one waits until it ends.
  if (!state.timeline || !state.loopMarkedRange || state.markedLoopBusy || state.activeOverride) {
    return;
  }
  const auto range = markedRange(*state.timeline);
  if (!range || state.playheadMs < range->second) return;
  state.markedLoopBusy = true;
  auto* self = &state;
  detach(seekThen(state, range->first, true, state.seeksInFlight,
                  [self] { self->markedLoopBusy = false; }));
}

std::optional<PlayerPlace> playerPlace(const TimelineLayout& layout, std::size_t entry,
                                       int64_t positionMs, std::optional<int64_t> holdMs) {
  // A layout that starts uncovered has a leading still as entry 0, so its entry 2 is placement 1
  // and entry 0 gives -1, the still itself.
  const auto index =
      static_cast<int64_t>(entry) - (layout.startsUncovered() ? int64_t{1} : int64_t{0});
  if (index >= static_cast<int64_t>(layout.placements.size())) return std::nullopt;
  PlayerPlace place;
  if (index < 0) {
    place.playheadMs = holdMs.value_or(0);
    return place;
  }
  const PlacedSegment& placement = layout.placements[static_cast<std::size_t>(index)];
  if (holdMs) {
    // The hold is the last stretch of a placement: with its end at 9000, a hold of 2000 and the
    // still at 500, the playhead is 7500. The placement stays null, so no speed curve is applied
    // to a still.
    place.playheadMs = placement.endMs() - placement.settings.holdMs + *holdMs;
    return place;
  }
  place.placement = &placement;
  // A reversed file is counted from its own beginning, any other from the segment's start in the
  // source: position 3500 with startMs 3000 gives offset 500.
  place.sourceOffsetMs = placement.reversedSourcePath()
                             ? static_cast<double>(positionMs)
                             : static_cast<double>(positionMs - placement.segment.startMs);
  place.playheadMs = placement.startMs + placement.timelineOffsetAt(place.sourceOffsetMs);
  return place;
}

void onPreviewPosition(EditorPlaybackState& state) {
  if (!state.timeline || !state.preview || state.seekPending()) return;
  const auto entry = state.preview->currentEntry().state();
  if (!entry) return;
  const auto place =
      playerPlace(state.timeline->effectiveLayout(), *entry, state.preview->positionMs().state(),
                  state.preview->stillPositionMs().state());
  if (!place) return;
  const PlacedSegment* placement = place->placement;
  if (placement && placement->settings.speedCurve != SpeedCurve::none && playing(state)) {
    // At least 1, so an empty span does not divide by zero below.
    const double span = std::max<double>(static_cast<double>(placement->sourceSpanMs()), 1);
    const double speed = placement->settings.speed *
                         speedCurveValueAt(placement->settings.speedCurve,
                                           std::clamp(place->sourceOffsetMs / span, 0.0, 1.0));
    // The tolerance is relative to the present rate: at 2.0, a speed of 2.08 is ignored and 2.15
    // is sent. This spares the player a rate change at each position event.
    if (std::abs(speed - state.currentRate) > kRateTolerance * state.currentRate) {
      // Keeps the speed before clamping. At a speed of 10 the player gets 8, and the next event
      // compares 10 with 10 and sends nothing.
      state.currentRate = speed;
      detach(state.preview->currentPlayer().setRate(std::clamp(speed, 0.1, 8.0)));
    }
  }
  const int64_t playhead = clampToTimeline(state, place->playheadMs);
  // Both position listeners end up here; an unchanged playhead costs no screen update or layer
  // sync.
  if (playhead != state.playheadMs) {
    state.playheadMs = playhead;
    if (state.onPlayhead) state.onPlayhead();
    syncPreviewLayers(state);
  }
  // Comes after the playhead update, since both loops compare the playhead with their range end.
  if (playing(state)) {
    loopPreviewOverride(state);
    loopMarkedRange(state);
  }
}

void onPlaylistEntryChanged(EditorPlaybackState& state) {
  if (!state.shown) return;
  if (state.rebuild) state.rebuild();
  syncPreviewLayers(state);
}

void setLoopMarkedRange(EditorPlaybackState& state, bool on) {
  state.loopMarkedRange = on;
  if (!on || !state.timeline) return;
  const auto range = markedRange(*state.timeline);
  // The range end is exclusive: for 2000 to 5000, a playhead at 5000 is outside and goes back to
  // 2000. The seek names no autoplay, so a paused preview stays paused.
  if (range && (state.playheadMs < range->first || state.playheadMs >= range->second)) {
    detach(seekPreview(state, range->first));
  }
}

std::vector<Subscription> listenToPreviewPlayer(EditorPlaybackState& state, PreviewPlayer& player) {
  auto* self = &state;
  auto position = [self] { onPreviewPosition(*self); };
  std::vector<Subscription> subscriptions;
  subscriptions.push_back(player.positionMs().listen(position));
  subscriptions.push_back(player.stillPositionMs().listen(position));
  subscriptions.push_back(player.isPlaying().listen([self] {
    // Position events loop only while playing, so a preview that stopped at the range end is
    // restarted from here.
    loopPreviewOverride(*self);
    syncPreviewLayers(*self);
  }));
  subscriptions.push_back(player.currentEntry().listen([self] { onPlaylistEntryChanged(*self); }));
  subscriptions.push_back(player.playerSwitches().listen([self] { syncPreviewLayers(*self); }));
  return subscriptions;
}

}  // namespace tandrel
