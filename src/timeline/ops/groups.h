#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/shared_list.h"

namespace tandrel {

class TimelineController;
struct ReelComposition;

// The groups holding none of the ids, each reduced to the ids of items that
// still exist; groups left with fewer than two ids are dropped.
SharedList<SharedList<std::string>> groupsWithout(const ReelComposition& composition,
                                                  const std::set<std::string>& ids);

// Makes one group of the selected items (taking them out of their groups);
// commits. False, committing nothing, with fewer than two selected items.
bool groupSelected(TimelineController& controller);
// Dissolves every group holding a selected thing; commits. False, committing
// nothing, when no group holds one.
bool ungroupSelected(TimelineController& controller);

}  // namespace tandrel
