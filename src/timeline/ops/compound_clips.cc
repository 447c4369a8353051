/*
 * Folds segments of the reel into one compound segment and unfolds them again. Both directions
 * rebuild the segment list and move the members' settings between the composition's map and the
 * CompoundClip entry. Reel and composition are then committed as one snapshot, since the
 * compound's id ties its segment, its settings and its stored members together.
 */
#include "timeline/ops/compound_clips.h"

#include <algorithm>
#include <set>

#include "l10n/current_texts.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

void commitAndSelect(TimelineController& controller, EditorSnapshot next,
                     const std::string& selectedId) {
  // The commit comes first, because the id to select joins the reel only with it.
  commitKeepingCaptions(controller, std::move(next));
  controller.select(SelectedItem{SelectionKind::segment, selectedId});
}

}  // namespace

bool makeCompoundClip(TimelineController& controller, const std::vector<std::string>& segmentIds,
                      const std::string& assetId, int64_t durationMs, const std::string& newId) {
  const Reel& reel = controller.reel();
  // Members follow the order of segmentIds, not that of the reel, and unfold in that same order.
  std::vector<ReelSegment> members;
  std::set<std::string> memberIds;
  for (const std::string& id : segmentIds) {
    const auto it = std::find_if(reel.segments.begin(), reel.segments.end(),
                                 [&](const ReelSegment& s) { return s.id == id; });
    if (it == reel.segments.end()) return false;
    // A repeated id would unfold into two segments under one id.
    if (memberIds.insert(id).second) members.push_back(*it);
  }
  if (members.empty()) return false;

  ReelSegment compound;
  compound.id = newId;
  compound.assetId = assetId;
  compound.type = members.front().type;
  compound.startMs = 0;
  compound.endMs = durationMs;
  compound.label = currentTexts().compoundClipsBadge(int(members.size()));

  std::vector<ReelSegment> list;
  for (const ReelSegment& s : reel.segments) {
    // Members need not be adjacent: folding B and D out of A B C D gives A, compound, C.
    if (s.id == members.front().id) {
      list.push_back(compound);
    } else if (!memberIds.contains(s.id)) {
      list.push_back(s);
    }
  }
  const ReelComposition& composition = controller.composition();
  auto settings = composition.settingsBySegment.toMap();
  std::map<std::string, SegmentSettings> memberSettings;
  for (const std::string& id : memberIds) {
    if (auto it = settings.find(id); it != settings.end()) {
      // Moving the entry out leaves no settings behind for an id that is no longer in the reel. A
      // member without an entry stores none.
      memberSettings.insert(settings.extract(it));
    }
  }
  // Still readable here, because the extraction above changed only the copied map.
  const SegmentSettings& first = composition.segmentSettings(members.front().id);
  SegmentSettings compoundSettings = defaultSegmentSettings();
  compoundSettings.transition = first.transition;
  compoundSettings.transitionMs = first.transitionMs;
  settings[newId] = compoundSettings;
  auto compounds = composition.compoundClips.toMap();
  // This empties members, so the label's count and the first member's id have to be read before
  // it.
  compounds[newId] = CompoundClip{std::move(members), std::move(memberSettings)};

  ReelComposition next = composition;
  next.settingsBySegment = std::move(settings);
  next.compoundClips = std::move(compounds);
  commitAndSelect(controller, EditorSnapshot{reel.withSegments(std::move(list)), std::move(next)},
                  newId);
  return true;
}

bool expandCompoundClip(TimelineController& controller, const std::string& compoundId) {
  const ReelComposition& composition = controller.composition();
  const CompoundClip* compound = composition.compoundClips.find(compoundId);
  // A stored entry is not enough: the id must also be a segment, or there would be no place to put
  // the members.
  if (!compound || compound->segments.empty() || !controller.isSegmentId(compoundId)) {
    return false;
  }
  std::vector<ReelSegment> list;
  for (const ReelSegment& s : controller.reel().segments) {
    if (s.id == compoundId) {
      list.insert(list.end(), compound->segments.begin(), compound->segments.end());
    } else {
      list.push_back(s);
    }
  }
  auto settings = composition.settingsBySegment.toMap();
  settings.erase(compoundId);
  for (const auto& [id, memberSettings] : compound->settingsBySegment)
    settings[id] = memberSettings;
  auto compounds = composition.compoundClips.toMap();
  // A copy, because the selection uses it after the commit, when compound may no longer point to
  // anything valid.
  const std::string firstId = compound->segments.front().id;
  compounds.erase(compoundId);

  ReelComposition next = composition;
  next.settingsBySegment = std::move(settings);
  next.compoundClips = std::move(compounds);
  commitAndSelect(controller,
                  EditorSnapshot{controller.reel().withSegments(std::move(list)), std::move(next)},
                  firstId);
  return true;
}

}  // namespace tandrel
