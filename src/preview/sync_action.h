#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tandrel {

// How a layer's media player is kept in step with the playhead: within the
// dead band nothing happens, up to the hard-seek limit the rate is nudged by
// deviation / divisor (at most maxNudge either way), beyond it a seek.
struct SyncTuning {
  int64_t deadBandMs = 40;
  int64_t hardSeekMs = 200;
  double maxNudge = 0.15;
  double nudgeDivisorMs = 400;
};

// What to do to a layer's media player: a seek (ms) or none, and the rate
// to play at.
struct SyncAction {
  std::optional<int64_t> seek;
  double rate = 1;

  // "SyncAction(seek: 1200, rate: 1.15)"; "none" for no seek.
  std::string text() const;
  bool operator==(const SyncAction&) const = default;
};

// positionMs: where the media player is; targetMs: where it should be; rate:
// the item's own playback rate. A late player speeds up, an early one slows
// down; a paused one is only ever sought.
SyncAction decideSyncAction(int64_t positionMs, int64_t targetMs, bool playing, double rate,
                            const SyncTuning& tuning = {});

}  // namespace tandrel
