/*
 * Maps beats from source time to timeline time, directly or through each remix piece that plays
 * them.
 */
#include "timeline/beat_times.h"

#include <algorithm>

#include "audio/remix_plan.h"
#include "timeline/timed_clips.h"

namespace tandrel {

std::vector<int64_t> beatTimesOnTimeline(const AudioClip& clip,
                                         const std::vector<int64_t>& beatTimesMs) {
  std::vector<int64_t> times;
  const auto& pieces = clip.remixPieces;
  for (const int64_t beat : beatTimesMs) {
    if (pieces.empty()) {
      const int64_t into = beat - clip.sourceOffset;
      if (into >= 0 && into < clip.duration) times.push_back(clip.start + into);
      continue;
    }
    int64_t played = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const auto& [from, to] = pieces[i];
      const bool last = i + 1 == pieces.size();
      const int64_t length = to - from - (last ? 0 : kRemixCrossfadeMs);
      // With pieces 0-2000 and 1000-3000, beat 1500 sounds 1500 and 1880 + 500 = 2380 ms into the
      // clip.
      if (from <= beat && beat < from + length && beat - from + played < clip.duration)
        times.push_back(clip.start + played + beat - from);
      played += length;
    }
  }
  // Repeats come out beat by beat, so a later beat's first time can follow an earlier beat's
  // second.
  std::sort(times.begin(), times.end());
  return times;
}

}  // namespace tandrel
