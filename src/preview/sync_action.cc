/*
 * Chooses between leaving a player alone, nudging its rate and seeking, from its distance to the
 * target.
 */
#include "preview/sync_action.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

namespace tandrel {

std::string SyncAction::text() const {
  return fmt::format("SyncAction(seek: {}, rate: {})", seek ? std::to_string(*seek) : "none", rate);
}

SyncAction decideSyncAction(int64_t positionMs, int64_t targetMs, bool playing, double rate,
                            const SyncTuning& tuning) {
  const int64_t deviation = positionMs - targetMs;
  const int64_t distance = std::abs(deviation);
  if (distance <= tuning.deadBandMs) return {std::nullopt, rate};
  if (!playing || distance > tuning.hardSeekMs) return {targetMs, rate};
  // A player 100 ms late has a deviation of -100, so 0.25 is clamped to 0.15 and rate 1 becomes
  // 1.15.
  const double nudge =
      std::clamp(-double(deviation) / tuning.nudgeDivisorMs, -tuning.maxNudge, tuning.maxNudge);
  return {std::nullopt, rate * (1 + nudge)};
}

}  // namespace tandrel
