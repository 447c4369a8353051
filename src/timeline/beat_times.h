#pragma once

#include <cstdint>
#include <vector>

namespace tandrel {

struct AudioClip;

// Where beats of the clip's source (ms in the file) sound on the timeline,
// ascending. Without remix pieces a beat within [offset, offset + duration)
// gives start + beat - offset. With pieces, the beat gives one time for every
// piece that plays it (each piece but the last plays 120 ms short of its end,
// for the crossfade), as long as that lies within the clip's duration; a
// beat in a repeated stretch thus sounds once per repetition.
std::vector<int64_t> beatTimesOnTimeline(const AudioClip& clip,
                                         const std::vector<int64_t>& beatTimesMs);

}  // namespace tandrel
