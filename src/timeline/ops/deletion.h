#pragma once

#include <set>
#include <string>

namespace tandrel {

class TimelineController;

// Deletes the segments, items and caption lines with the ids in one commit,
// then clears the selection. A locked main track keeps its segments (the
// rest is still deleted). With captionsOff the caption track is switched off
// and keeps its lines. With ripple the later items on the tracks of deleted
// items move up by the deleted lengths, and later segments close up.
void deleteItems(TimelineController& controller, const std::set<std::string>& ids,
                 bool captionsOff = false, bool ripple = false);
// Deletes only the primary selection; nothing when there is none.
void deletePrimary(TimelineController& controller);
// The primary alone when nothing else is selected, else every selected thing.
void deleteSelected(TimelineController& controller);
// Every selected thing, with ripple; nothing when nothing is selected.
void rippleDeleteSelected(TimelineController& controller);

}  // namespace tandrel
