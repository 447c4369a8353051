#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tandrel {

class TimelineController;

// Folds the listed segments into one compound segment that plays the media
// they were rendered into (asset and duration given); it stands where the
// first listed segment stood and enters with that segment's transition. The
// members and their settings are kept for unfolding. Commits, selects the
// compound and answers true; false, committing nothing, when the list is
// empty or names something that is not a segment of the reel.
bool makeCompoundClip(TimelineController& controller, const std::vector<std::string>& segmentIds,
                      const std::string& assetId, int64_t durationMs, const std::string& newId);
// Puts the members of a compound segment back in its place with their
// settings; commits, selects the first member and answers true. False when
// the id is not a compound segment of the reel.
bool expandCompoundClip(TimelineController& controller, const std::string& compoundId);

}  // namespace tandrel
