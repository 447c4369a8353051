// The selection state and the lookups it needs (TimelineController).
#include <algorithm>

#include "timeline/item_lookup.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

bool TimelineController::isSegmentId(const std::string& id) const {
  const auto& segments = reel().segments;
  return std::any_of(segments.begin(), segments.end(),
                     [&](const ReelSegment& s) { return s.id == id; });
}

// Clips hold their link themselves, while a segment's link sits in its settings. A segment without
// settings, or an id that matches nothing, has none.
std::optional<std::string> TimelineController::linkIdOf(const std::string& id) const {
  if (auto item = findItemById(composition(), id)) {
    if (const auto* v = std::get_if<const VideoClip*>(&*item)) return (*v)->linkId;
    if (const auto* a = std::get_if<const AudioClip*>(&*item)) return (*a)->linkId;
  }
  if (isSegmentId(id)) {
    if (const auto* settings = composition().settingsBySegment.find(id)) return settings->linkId;
  }
  return std::nullopt;
}

std::vector<std::string> TimelineController::linkedItemIds(const std::string& id) const {
  const auto linkId = linkage_ ? linkIdOf(id) : std::nullopt;
  // Stopping here matters for the comparisons below: two items without a link have equal, empty
  // link ids and would otherwise count as linked.
  if (!linkId) return {};
  std::vector<std::string> ids;
  for (const VideoClip& v : composition().videos) {
    if (v.linkId == linkId && v.id != id) ids.push_back(v.id);
  }
  for (const AudioClip& a : composition().audioClips) {
    if (a.linkId == linkId && a.id != id) ids.push_back(a.id);
  }
  for (const ReelSegment& s : reel().segments) {
    if (s.id == id) continue;
    const auto* settings = composition().settingsBySegment.find(s.id);
    if (settings && settings->linkId == linkId) ids.push_back(s.id);
  }
  return ids;
}

// Collects group members first and linked items after them. An id in both appears twice here, and
// setSelection drops the repeat.
std::vector<SelectedItem> TimelineController::selectionWithGroup(
    const std::optional<SelectedItem>& item) const {
  if (!item || !item->id) return {};
  const std::string& id = *item->id;
  std::vector<std::string> ids;
  if (const auto* group = groupContaining(composition(), id)) ids = group->toVector();
  for (auto& linked : linkedItemIds(id)) ids.push_back(std::move(linked));
  std::vector<SelectedItem> together;
  for (const std::string& other : ids) {
    if (other == id) continue;
    // The kind is looked up afresh for each id, and an id found neither among the items nor the
    // segments is left out.
    if (auto found = findItemById(composition(), other)) {
      together.push_back({selectionKindOf(*found), other});
    } else if (isSegmentId(other)) {
      together.push_back({SelectionKind::segment, other});
    }
  }
  return together;
}

void TimelineController::setSelection(std::optional<SelectedItem> primary,
                                      std::vector<SelectedItem> others) {
  // The primary is never listed among the others as well. This has to come before primary is moved
  // from.
  std::erase_if(others, [&](const SelectedItem& s) { return primary && s == *primary; });
  std::vector<SelectedItem> distinct;
  for (auto& s : others) {
    // The first occurrence stays, so the order given is kept.
    if (std::find(distinct.begin(), distinct.end(), s) == distinct.end()) distinct.push_back(s);
  }
  // An unchanged selection raises no notification. The lists are compared in order, so the same
  // items in another order count as a change.
  if (primary == primary_ && distinct == selectionSet_) return;
  primary_ = std::move(primary);
  selectionSet_ = std::move(distinct);
  // Listeners are told after both members are set, so they never see a new primary with the old
  // set.
  notify();
}

void TimelineController::select(std::optional<SelectedItem> item) {
  // The companions are worked out before item is moved into setSelection.
  auto together = selectionWithGroup(item);
  setSelection(std::move(item), std::move(together));
}

}  // namespace tandrel
