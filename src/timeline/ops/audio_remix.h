#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

class TimelineController;
struct AudioClip;

// Remix edits of an audio clip. They look the clip up by id in the current
// composition when they apply, so an edit made while the music was being
// analysed (volume, fades, a move) stays; a clip deleted meanwhile gets
// nothing.

// The length a clip would need to run to the end of the rest of the
// timeline: the later of the main sequence's end and the end of every other
// item, less the clip's start.
int64_t remixFitTargetMs(const TimelineController& controller, const AudioClip& clip);

// The clip with the id in the current composition, if any.
std::optional<AudioClip> currentAudioClip(const TimelineController& controller,
                                          const std::string& clipId);

// Plays the plan (source spans, see planRemix) in the clip: its length
// becomes the plan's played length and its offset the first piece's start;
// two or more pieces become its remix pieces, a single piece clears them and
// gives a clip without a fade-out one of 1500 ms. One undo step. Answers
// false, committing nothing, when the clip is gone or the plan is empty.
bool applyRemixPlan(TimelineController& controller, const std::string& clipId,
                    const std::vector<std::pair<int64_t, int64_t>>& plan);

// Plays the clip's source plainly again from its first piece's start, for
// the same length. One undo step; false when the clip is gone or has no
// pieces.
bool resetRemix(TimelineController& controller, const std::string& clipId);

}  // namespace tandrel
