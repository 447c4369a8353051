/*
 * Keeps the composition's groups, which are lists of item ids, in step with what the user groups
 * and ungroups. Both commands collect ids from the selection and rebuild the list through
 * groupsWithout, which also tidies the groups it keeps.
 */
#include "timeline/ops/groups.h"

#include <algorithm>

#include "timeline/item_lookup.h"
#include "timeline/ops/selection.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

SharedList<SharedList<std::string>> groupsWithout(const ReelComposition& composition,
                                                  const std::set<std::string>& ids) {
  std::vector<SharedList<std::string>> kept;
  for (const auto& group : composition.groups) {
    // One matching id drops the whole group, not just that id.
    if (std::any_of(group.begin(), group.end(),
                    [&](const std::string& id) { return ids.contains(id); })) {
      continue;
    }
    std::vector<std::string> existing;
    for (const std::string& id : group) {
      if (findItemById(composition, id)) existing.push_back(id);
    }
    // A group A B C whose C no longer exists is kept as A B; if B is gone too, it is dropped.
    if (existing.size() >= 2) kept.emplace_back(std::move(existing));
  }
  return SharedList<SharedList<std::string>>(std::move(kept));
}

bool groupSelected(TimelineController& controller) {
  const ReelComposition& composition = controller.composition();
  std::vector<std::string> ids;
  for (const SelectedItem& item : selectedItems(controller)) {
    // Selected things that are not items, such as segments, are passed over and do not count
    // towards the two needed.
    if (item.id && findItemById(composition, *item.id)) ids.push_back(*item.id);
  }
  if (ids.size() < 2) return false;
  // With a group A B C, grouping A and D dissolves the old group, leaving B and C in none. The set
  // is built before ids is moved from below.
  auto groups = groupsWithout(composition, {ids.begin(), ids.end()}).toVector();
  groups.emplace_back(std::move(ids));
  ReelComposition next = composition;
  next.groups = SharedList<SharedList<std::string>>(std::move(groups));
  controller.commit(std::move(next));
  return true;
}

bool ungroupSelected(TimelineController& controller) {
  const ReelComposition& composition = controller.composition();
  std::set<std::string> ids;
  for (const SelectedItem& item : selectedItems(controller)) {
    if (item.id) ids.insert(*item.id);
  }
  if (std::none_of(ids.begin(), ids.end(), [&](const std::string& id) {
        return groupContaining(composition, id) != nullptr;
      })) {
    return false;
  }
  ReelComposition next = composition;
  // Groups outside the selection are tidied in the same commit and may shrink or vanish if their
  // items are gone.
  next.groups = groupsWithout(composition, ids);
  controller.commit(std::move(next));
  return true;
}

}  // namespace tandrel
