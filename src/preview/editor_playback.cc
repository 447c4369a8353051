/*
 * Moves the preview to a timeline time and ends the editor's own shuttle. A seek first sets the
 * playhead and the layers, then has a playlist and a place in it planned, and last hands both to
 * the player. The routines share one EditorPlaybackState, whose seek counter is raised only around
 * the load, the stretch in which player positions must not move the playhead.
 */
#include "preview/editor_playback.h"

#include <chrono>
#include <utility>

#include "core/work_cpu.h"
#include "preview/editor_playback_state.h"
#include "preview/preview_layers.h"
#include "preview/preview_player.h"
#include "preview/preview_playlist.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

void ShuttleStopwatch::start(TimerClock::TimePoint now) {
  // A second start while running keeps the first moment, so the time already run is not lost.
  if (!startedAt) startedAt = now;
}

void ShuttleStopwatch::stop(TimerClock::TimePoint now) {
  if (!startedAt) return;
  elapsedMs += std::chrono::duration_cast<std::chrono::milliseconds>(now - *startedAt).count();
  startedAt.reset();
}

// Stopped stretches do not count: started at 0, stopped at 300, started at 500, a lap at 600
// returns 300 + 100 = 400 and counts from 600 again.
int64_t ShuttleStopwatch::lap(TimerClock::TimePoint now) {
  stop(now);
  startedAt = now;
  return std::exchange(elapsedMs, 0);
}

Task<void> seekPreviewTo(EditorPlaybackState& state, int64_t timeMs, std::optional<bool> autoplay,
                         bool keepPlayhead) {
  if (!state.timeline || state.timeline->effectiveLayout().layerEndMs() <= 0) co_return;
  if (!keepPlayhead) {
    state.playheadMs = timeMs;
    if (state.rebuild) state.rebuild();
  }
  {
    // The layers follow every edit, reloaded or not: not the reload's work.
    const WorkScope layers(WorkKind::other);
    syncPreviewLayers(state);
  }
  auto plan = planPreviewSeek(state, timeMs);
  if (!plan) co_return;
  if (plan->rate) state.currentRate = *plan->rate;
  const bool play = autoplay.value_or(state.preview && state.preview->isPlaying().state());
  // The destructor lowers the count, so a load that throws lowers it too; otherwise seekPending()
  // would stay true and player positions would no longer reach the playhead.
  struct InFlight {
    std::shared_ptr<int> count;
    explicit InFlight(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
    ~InFlight() { --*count; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
  } inFlight(state.seeksInFlight);
  co_await loadPreviewPlaylist(state, std::move(plan->playlist), plan->tailOffsetMs, play,
                               plan->entryIndex, plan->seekOffsetMs);
}

Task<void> seekPreview(EditorPlaybackState& state, int64_t timeMs, std::optional<bool> autoplay) {
  state.pendingSeekMs.reset();
  co_await seekPreviewTo(state, timeMs, autoplay);
}

Task<void> loadPreviewPlaylist(EditorPlaybackState& state, std::vector<PlaybackEntry> playlist,
                               int64_t tailOffsetMs, bool autoplay, std::size_t entryIndex,
                               int64_t seekOffsetMs) {
  // Copied, since the vector itself is moved into the player below; kept even without a player.
  state.lastPlaylist = playlist;
  state.lastPlaylistLayout = state.timeline ? state.timeline->effectiveLayoutShared() : nullptr;
  if (!state.preview) co_return;
  co_await state.preview->loadPlaylist(std::move(playlist), entryIndex, autoplay, tailOffsetMs,
                                       seekOffsetMs);
}

void stopPlayback(EditorPlaybackState& state, bool pausePlayer) {
  const auto now = state.clock ? state.clock->now() : std::chrono::steady_clock::now();
  if (state.shuttleTimer != 0) {
    if (state.clock) state.clock->cancelTimer(state.shuttleTimer);
    state.shuttleTimer = 0;
  }
  state.shuttleStopwatch.stop(now);
  if (state.shuttleRate != 0 && state.shown) {
    state.shuttleRate = 0;
    if (state.rebuild) state.rebuild();
  }
  if (pausePlayer && state.preview && state.preview->isPlaying().state()) {
    detach(state.preview->pause());
  }
}

}  // namespace tandrel
