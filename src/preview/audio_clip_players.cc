/*
 * Keeps sound-only players in step with the clips near the playhead. A sync call packs its
 * arguments into one shared request and hands a task to the runner; the task visits the nearest
 * clips and, for each, picks the file, obtains its slot, sets volume and filter, and finally
 * corrects position and rate. Tasks share ownership of the state, so a run under way can outlast
 * the AudioClipPlayers object and checks the disposed flag instead.
 */
#include "preview/audio_clip_players.h"

#include "preview/layer_sync.h"
#include "preview/media_player.h"
#include "preview/player_audio_filter.h"
#include "preview/player_set_state.h"
#include "preview/preview_layer_requests.h"
#include "timeline/audio_levels.h"
#include "timeline/timed_clips.h"

namespace tandrel {

struct AudioClipPlayers::State : PlayerSetState<AudioClipPlayerSlot> {};

namespace {

using State = AudioClipPlayers::State;

using Request = AudioLayerRequest;

// Both references are used after suspension points, so the caller must keep the clip and the
// request alive until the task ends; runSync does so by holding the shared request.
Task<void> syncClip(State& state, const AudioClip& item, const Request& request) {
  std::optional<ProcessedAudio> processed;
  if (item.voiceEffect.isActive() && request.resolveSource) {
    processed = request.resolveSource(item);
  }
  const std::string file = processed ? processed->path : item.path;
  const int64_t fileStart = processed ? processed->startMs : 0;
  // Positions are counted from the start of the chosen file: source time 5000 in a processed file
  // that starts at 2000 becomes 3000.
  const int64_t target = sourceTimeAt(item, request.timeMs) - fileStart;
  bool created = false;
  const auto slot = co_await state.entryPlaying(item.id, file, target, created);
  // Disposal may happen while the slot is awaited, so the flag is read again before the player is
  // touched.
  if (state.disposed) co_return;
  auto& player = *slot->player;
  const AudioLayerItems& clips = *request.clips;
  // A silenced clip is still kept in step and only its gain is 0, so it is at the right place when
  // it is heard again.
  const double gain = clips.silencedIds.contains(item.id)
                          ? 0
                          : gainAt(item, request.timeMs, request.mix, request.ducking);
  co_await setVolumeIfChanged(player, playerVolumeOf(gain));
  const auto pan = clips.pans.find(item.id);
  // A processed file already carries the effect.
  co_await setPlayerAudioFilter(player, processed ? VoiceEffect{} : item.voiceEffect,
                                pan == clips.pans.end() ? 0 : pan->second);
  const LayerStep step{.timeMs = request.timeMs,
                       .startMs = item.start,
                       .durationMs = item.duration,
                       .targetMs = target,
                       .playing = request.playing,
                       .baseRate = 1};
  co_await keepInStep(player, slot->rate, step, state.tuning);
}

Task<void> runSync(std::shared_ptr<State> state, std::shared_ptr<const Request> request) {
  if (state->disposed) co_return;
  bool changed = false;
  co_await state->syncNearest(
      request->clips->items, request->timeMs, AudioClipPlayers::kMaxPlayers, changed,
      [&](const AudioClip& item) { return syncClip(*state, item, *request); });
}

}  // namespace

AudioClipPlayerSlot::AudioClipPlayerSlot(std::string path, std::shared_ptr<MediaPlayer> player)
    : path(std::move(path)), player(std::move(player)) {}

Task<void> AudioClipPlayerSlot::open(int64_t positionMs) {
  co_await openPausedAndWait(*player, path);
  // The player seeks in microseconds: 1500 ms becomes 1500000.
  co_await player->seek(positionMs * 1000);
}

AudioClipPlayers::AudioClipPlayers(MediaPlayerFactory makePlayer)
    : state_(std::make_shared<State>()) {
  state_->makePlayer = std::move(makePlayer);
}

AudioClipPlayers::~AudioClipPlayers() {
  dispose();
  state_->runner.dropWaiting();
}

Task<void> AudioClipPlayers::sync(std::vector<AudioClip> items, int64_t timeMs,
                                  AudioMixSettings mix, std::set<std::string> silencedIds,
                                  std::map<std::string, double> pans, bool playing, bool ducking,
                                  SourceResolver resolveSource) {
  return sync(Request{std::make_shared<const AudioLayerItems>(AudioLayerItems{
                          std::move(items), std::move(silencedIds), std::move(pans)}),
                      timeMs, mix, playing, ducking, std::move(resolveSource)});
}

Task<void> AudioClipPlayers::sync(AudioLayerRequest r) {
  if (state_->disposed) return nothingToDo();
  auto request = std::make_shared<const Request>(std::move(r));
  // Captures the shared state rather than this, since the task may run after this object is
  // destroyed.
  CoalescingTaskRunner::TaskFn task = [state = state_, request] { return runSync(state, request); };
  return state_->runner.run(std::move(task));
}

void AudioClipPlayers::dispose() { state_->disposePlayers(); }

bool AudioClipPlayers::disposed() const { return state_->disposed; }

const AudioClipPlayerSlot* AudioClipPlayers::slotFor(const std::string& clipId) const {
  return state_->find(clipId);
}

const SyncTuning& AudioClipPlayers::tuning() const { return state_->tuning; }

}  // namespace tandrel
