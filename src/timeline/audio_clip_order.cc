/*
 * Compares two clips by their absolute distance in milliseconds: around 5000, starts at 4800 and
 * 5200 tie.
 */
#include "timeline/audio_clip_order.h"

#include <cstdlib>

#include "timeline/timed_clips.h"

namespace tandrel {

int compareByStartDistance(int64_t timeMs, const AudioClip& a, const AudioClip& b) {
  const int64_t da = std::llabs(a.start - timeMs);
  const int64_t db = std::llabs(b.start - timeMs);
  return da < db ? -1 : (da > db ? 1 : 0);
}

}  // namespace tandrel
