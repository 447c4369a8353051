#pragma once

#include <cstdint>

#include "preview/sync_action.h"
#include "preview/task.h"

namespace tandrel {

class MediaPlayer;

// What both layer sets do to a media player whose item is near the
// playhead, once it is open.
struct LayerStep {
  int64_t timeMs = 0;   // the playhead
  int64_t startMs = 0;  // the item's span on the timeline
  int64_t durationMs = 0;
  int64_t targetMs = 0;  // where the media player should be
  bool playing = false;  // whether the preview plays
  double baseRate = 1;   // the item's own rate
};

// An item volume (1 is unity) as a media player volume, 0..100.
double playerVolumeOf(double volume);

// Sets the volume unless the player already has it.
Task<void> setVolumeIfChanged(MediaPlayer& player, double volume);

// Pauses outside the item's span; starts at the target when the preview
// starts playing; else seeks or nudges the rate as decideSyncAction says.
// rate: the rate last set on the player, updated.
Task<void> keepInStep(MediaPlayer& player, double& rate, const LayerStep& step,
                      const SyncTuning& tuning);

// A task that is done at once.
Task<void> nothingToDo();

}  // namespace tandrel
