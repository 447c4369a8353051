/*
 * Matches the media players of overlay clips near the playhead to the timeline: file, position,
 * volume, pan and rate. sync() packs its arguments into a shared request and queues a run on the
 * state's runner; runSync passes syncLayer to syncNearest for the items, then tells listeners if a
 * player was created. The class, the queued task and the running coroutine share ownership of
 * State, so it can outlive the class, which is why runs test disposed.
 */
#include "preview/video_layer_players.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/listener_list.h"
#include "preview/layer_sync.h"
#include "preview/media_player.h"
#include "preview/player_audio_filter.h"
#include "preview/player_set_state.h"
#include "preview/preview_layer_requests.h"
#include "timeline/overlay_items.h"

namespace tandrel {

struct VideoLayerPlayers::State : PlayerSetState<VideoLayerPlayer> {
  std::unique_ptr<ListenerList> listeners = std::make_unique<ListenerList>();
};

namespace {

using State = VideoLayerPlayers::State;

using Request = VideoLayerRequest;

// changed: set when a player was created.
Task<void> syncLayer(State& state, const VideoClip& item, const Request& request, bool& changed) {
  // Clamped, so a player opened early targets the clip's in point and one kept past the end
  // targets its out point. With start 2000, duration 3000, sourceIn 500 and speed 2, a playhead at
  // 3000 gives 500 + 1000 * 2 = 2500, and one at 1500 gives 500.
  const int64_t elapsed = std::clamp(request.timeMs - item.start, int64_t{0}, item.duration);
  const int64_t target = item.sourceIn + std::llround(double(elapsed) * item.speed);
  const std::string path = request.resolvePath ? request.resolvePath(item) : item.path;
  const auto entry = co_await state.entryPlaying(item.id, path, target, changed);
  // dispose() may have run during the await; the player is then left alone.
  if (state.disposed) co_return;
  auto& player = *entry->player;
  const VideoLayerItems& layers = *request.layers;
  // A silenced layer is set to volume 0, not skipped, so its picture is still kept in step below.
  co_await setVolumeIfChanged(player,
                              layers.silentIds.contains(item.id) ? 0 : playerVolumeOf(item.volume));
  const auto pan = layers.pans.find(item.id);
  co_await setPlayerAudioFilter(player, item.voiceEffect,
                                pan == layers.pans.end() ? 0 : pan->second);
  // The playhead goes in unclamped beside the clamped target, so a time outside the clip can still
  // be told from one at its edge.
  const LayerStep step{.timeMs = request.timeMs,
                       .startMs = item.start,
                       .durationMs = item.duration,
                       .targetMs = target,
                       .playing = request.playing,
                       .baseRate = item.speed};
  co_await keepInStep(player, entry->rate, step, state.tuning);
}

// Both pointers are taken by value: the coroutine frame then owns them across every await, and
// syncLayer's references into them stay valid.
Task<void> runSync(std::shared_ptr<State> state, std::shared_ptr<const Request> request) {
  if (state->disposed) co_return;
  bool changed = false;
  std::exception_ptr failure;
  try {
    co_await state->syncNearest(
        request->layers->items, request->timeMs, VideoLayerPlayers::kMaxPlayers, changed,
        [&](const VideoClip& item) { return syncLayer(*state, item, *request, changed); });
  } catch (...) {
    // Held back so that listeners are told first; the rethrow below then fails the task.
    failure = std::current_exception();
  }
  // Players opened before a failure are there to be drawn.
  if (changed && !state->disposed) state->listeners->notify();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

// The parameter has been moved from by the time output is set, hence this->player. That also
// relies on player being declared before output.
VideoLayerPlayer::VideoLayerPlayer(std::string path, std::shared_ptr<MediaPlayer> player)
    : path(std::move(path)), player(std::move(player)), output(&this->player->videoOutput()) {}

// ready is set last, so a failed open or seek leaves it false and videoOutputFor() keeps returning
// null. The seek takes the position times 1000, in microseconds.
Task<void> VideoLayerPlayer::open(int64_t positionMs) {
  co_await openPausedAndWait(*player, path);
  co_await player->seek(positionMs * 1000);
  ready = true;
}

VideoLayerPlayers::VideoLayerPlayers(MediaPlayerFactory makePlayer)
    : state_(std::make_shared<State>()) {
  state_->makePlayer = std::move(makePlayer);
}

VideoLayerPlayers::~VideoLayerPlayers() {
  dispose();
  // The parked run holds the state: let it go with its owner.
  state_->runner.dropWaiting();
}

Task<void> VideoLayerPlayers::sync(std::vector<VideoClip> items, int64_t timeMs,
                                   std::set<std::string> silentIds,
                                   std::map<std::string, double> pans, PathResolver resolvePath,
                                   bool playing) {
  return sync(Request{std::make_shared<const VideoLayerItems>(
                          VideoLayerItems{std::move(items), std::move(silentIds), std::move(pans)}),
                      timeMs, std::move(resolvePath), playing});
}

Task<void> VideoLayerPlayers::sync(VideoLayerRequest r) {
  if (state_->disposed) return nothingToDo();
  auto request = std::make_shared<const Request>(std::move(r));
  // The run holds the state, and with it the runner, until it ends.
  CoalescingTaskRunner::TaskFn task = [state = state_, request] { return runSync(state, request); };
  return state_->runner.run(std::move(task));
}

VideoOutput* VideoLayerPlayers::videoOutputFor(const std::string& layerId) const {
  const auto* entry = state_->find(layerId);
  return entry && entry->ready ? entry->output : nullptr;
}

const VideoLayerPlayer* VideoLayerPlayers::entryFor(const std::string& layerId) const {
  return state_->find(layerId);
}

void VideoLayerPlayers::dispose() {
  state_->disposePlayers();
  // listeners is null from here on: runSync tests disposed before notifying, and listen() returns
  // an empty Subscription.
  state_->listeners.reset();
}

bool VideoLayerPlayers::disposed() const { return state_->disposed; }

Subscription VideoLayerPlayers::listen(std::function<void()> listener) {
  if (!state_->listeners) return {};
  return state_->listeners->add(std::move(listener));
}

const SyncTuning& VideoLayerPlayers::tuning() const { return state_->tuning; }

}  // namespace tandrel
