#pragma once

#include <cstdint>
#include <string>

namespace tandrel {

class TimelineController;

// Splits an overlay item at a timeline time: the first piece keeps the id,
// the second gets `newId` and starts at the time. A linked video or audio
// clip's second piece is linked under "<link id>@<time>", so partners split
// at the same time stay linked pairwise. False, committing nothing, when the
// item is missing, on a locked track, an audio clip with a level envelope,
// or a piece would be shorter than 100 ms.
bool splitItem(TimelineController& controller, const std::string& itemId, int64_t timeMs,
               const std::string& newId);

}  // namespace tandrel
