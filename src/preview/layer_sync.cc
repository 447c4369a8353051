/*
 * Steers a media player towards its timeline item's target, awaiting each command before the next.
 * keepInStep writes the rate through a reference across those waits, so the caller's variable must
 * outlive the task.
 */
#include "preview/layer_sync.h"

#include <algorithm>

#include "preview/media_player.h"

namespace tandrel {

Task<void> nothingToDo() { co_return; }

double playerVolumeOf(double volume) { return std::clamp(volume * 100, 0.0, 100.0); }

Task<void> setVolumeIfChanged(MediaPlayer& player, double volume) {
  if (player.state().volume != volume) co_await player.setVolume(volume);
}

Task<void> keepInStep(MediaPlayer& player, double& rate, const LayerStep& step,
                      const SyncTuning& tuning) {
  // The end is exclusive: an item at 1000 lasting 500 is inside at 1499 and paused at 1500.
  const bool inside = step.startMs <= step.timeMs && step.timeMs < step.startMs + step.durationMs;
  if (!inside) {
    if (player.state().playing) co_await player.pause();
    co_return;
  }
  if (step.playing && !player.state().playing) {
    if (rate != step.baseRate) {
      rate = step.baseRate;
      co_await player.setRate(rate);
    }
    // Sought before playing, so playback does not begin at the old position.
    co_await player.seek(step.targetMs * 1000);
    co_await player.play();
    co_return;
  }
  if (!step.playing && player.state().playing) co_await player.pause();
  const auto action = decideSyncAction(player.state().positionUs / 1000, step.targetMs,
                                       step.playing, step.baseRate, tuning);
  if (action.seek) co_await player.seek(*action.seek * 1000);
  if (action.rate != rate) {
    rate = action.rate;
    co_await player.setRate(rate);
  }
}

}  // namespace tandrel
