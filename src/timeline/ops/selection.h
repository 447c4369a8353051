#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "timeline/selected_item.h"

namespace tandrel {

class TimelineController;

// False when no such track exists.
bool isTrackLocked(const TimelineController& controller, const std::string& trackId);
bool isMainTrackLocked(const TimelineController& controller);

// The primary selection, then the other selected things in their order.
std::vector<SelectedItem> selectedItems(const TimelineController& controller);
bool isSelected(const TimelineController& controller, const SelectedItem& item);
// The ids of the selected segments in main-sequence order when there are at
// least two, they form one run and are all hooks or all clips; else none.
std::optional<std::vector<std::string>> selectedSegmentsInOrder(
    const TimelineController& controller);

// Adds the item with its group and links to the selection, or removes them
// when the item is selected. Tells the listeners.
void toggleSelection(TimelineController& controller, const SelectedItem& item);
// Every segment, then every video, image, text, audio clip and effect.
void selectAll(TimelineController& controller);
// Selects what lies under the timeline time: first an item on the track of
// the selected item, then the segment playing, then an item on any track.
// False, keeping the selection, when nothing is there.
bool selectItemAt(TimelineController& controller, int64_t timeMs);

}  // namespace tandrel
