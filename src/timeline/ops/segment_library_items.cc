// Effects, looks and transitions from the library on segments and overlay
// videos, and the preview window while the user points at one.
#include <algorithm>
#include <cstdlib>

#include "timeline/item_lookup.h"
#include "timeline/ops/library_items.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// Time shown on each side of a transition in its preview.
constexpr int64_t kTransitionLeadMs = 1000;
// Longest preview of an effect or look; a shorter clip or segment is shown whole.
constexpr int64_t kEffectWindowMs = 2500;

// The last placement starting at or before t, or the first when t lies
// before all of them. The layout has placements.
const PlacedSegment& segmentAt(const TimelineLayout& layout, int64_t t) {
  return layout.placements[std::max(0, layout.lastStartingAtOrBefore(t))];
}

// Only the primary selection is asked; one of another kind counts as none.
std::optional<std::string> selectedId(const TimelineController& controller, SelectionKind kind) {
  const auto& primary = controller.primarySelection();
  if (primary && primary->kind == kind) return primary->id;
  return std::nullopt;
}

// The overlay video an effect lands on, when any.
const VideoClip* effectTargetClip(const TimelineController& controller, int64_t t,
                                  const std::optional<std::string>& trackId, bool atPlayhead) {
  const ReelComposition& composition = controller.composition();
  if (atPlayhead) {
    // At the playhead a selected overlay video wins wherever it lies, without a test against t. If
    // its id is no longer among the videos, the search goes on by track.
    if (auto id = selectedId(controller, SelectionKind::video)) {
      for (const VideoClip& clip : composition.videos) {
        if (clip.id == *id) return &clip;
      }
    }
    // Null here is a decision for the main sequence: applyEffect then puts the effect on the
    // selected segment.
    if (selectedId(controller, SelectionKind::segment)) return nullptr;
  }
  if (!trackId) return nullptr;
  const VideoClip* target = nullptr;
  for (const VideoClip& clip : composition.videos) {
    // The end is exclusive, so of two touching clips the one that starts at t is hit. Should clips
    // overlap, the last in list order wins.
    if (clip.trackId == *trackId && clip.start <= t && t < clip.end()) target = &clip;
  }
  return target;
}

// Builds a changed composition and the selection that goes with it. The controller is untouched,
// which lets the preview run the same edit without a commit.
LibraryEdit editSegment(const ReelComposition& composition, const std::string& segmentId,
                        const std::function<void(SegmentSettings&)>& change) {
  SegmentSettings settings = composition.segmentSettings(segmentId);
  change(settings);
  return {composition.withSegmentSettings(segmentId, settings),
          SelectedItem{SelectionKind::segment, segmentId}};
}

// The given list stays unchanged, and the result is a new one with the value at its end.
template <class List>
List appended(const List& list, typename List::value_type value) {
  auto items = list.toVector();
  items.push_back(std::move(value));
  return List(std::move(items));
}

// Looks for an overlay video first and falls back to the main sequence, where a segment is needed
// for the effect to land on. Effects add up: a new one goes after those already there, even of the
// same type.
std::optional<LibraryEdit> applyEffect(const TimelineController& controller, EffectType type,
                                       int64_t t, const std::optional<std::string>& trackId,
                                       bool atPlayhead) {
  const ReelComposition& composition = controller.composition();
  const ClipEffect effect{type, 1};
  if (const VideoClip* clip = effectTargetClip(controller, t, trackId, atPlayhead)) {
    VideoClip changed = *clip;
    changed.clipEffects = appended(changed.clipEffects, effect);
    return LibraryEdit{replaceItemById(composition, changed),
                       SelectedItem{SelectionKind::video, changed.id}};
  }
  const TimelineLayout& layout = controller.layout();
  if (layout.placements.empty()) return std::nullopt;
  // The segment at t is the default, and a selected segment replaces it only at the playhead. A
  // drop elsewhere goes by its time alone.
  std::string target = segmentAt(layout, t).segment.id;
  if (atPlayhead) {
    if (auto id = selectedId(controller, SelectionKind::segment)) target = *id;
  }
  return editSegment(composition, target,
                     [&](SegmentSettings& s) { s.effects = appended(s.effects, effect); });
}

}  // namespace

// A cut is named by the segment after it, so index 0 is no candidate. The layout needs at least
// two placements, or the returned 1 is out of range. The strict comparison keeps the earlier cut
// on a tie: with starts 0, 3000 and 7000, time 5000 gives 1.
int nearestCutIndex(const TimelineController& controller, int64_t timeMs) {
  const auto& placements = controller.layout().placements;
  std::size_t best = 1;
  for (std::size_t j = 2; j < placements.size(); ++j) {
    if (std::llabs(placements[j].startMs - timeMs) <
        std::llabs(placements[best].startMs - timeMs)) {
      best = j;
    }
  }
  return int(best);
}

std::optional<LibraryEdit> applySegmentLibraryItem(const TimelineController& controller,
                                                   const LibraryDropItem& item, int64_t timeMs,
                                                   const std::optional<std::string>& trackId,
                                                   bool atPlayhead) {
  if (const auto* effect = std::get_if<EffectDropItem>(&item)) {
    return applyEffect(controller, effect->type, timeMs, trackId, atPlayhead);
  }
  const TimelineLayout& layout = controller.layout();
  if (const auto* look = std::get_if<LookDropItem>(&item)) {
    // Must come before segmentAt, which is evaluated below even when a selected segment makes its
    // result unnecessary.
    if (layout.placements.empty()) return std::nullopt;
    // Unlike an effect, a look prefers the selected segment for a drop at any time, not only at
    // the playhead. It replaces the filter instead of adding to it.
    const std::string target = selectedId(controller, SelectionKind::segment)
                                   .value_or(segmentAt(layout, timeMs).segment.id);
    return editSegment(controller.composition(), target,
                       [&](SegmentSettings& s) { s.filter = look->preset; });
  }
  if (const auto* transition = std::get_if<TransitionDropItem>(&item)) {
    if (layout.placements.size() < 2) return std::nullopt;
    // The transition is stored in the settings of the segment that follows the cut.
    const std::string target = layout.placements[nearestCutIndex(controller, timeMs)].segment.id;
    return editSegment(controller.composition(), target,
                       [&](SegmentSettings& s) { s.transition = transition->type; });
  }
  return std::nullopt;
}

// Runs the real edit as if applied at the playhead, lays out its result and picks the time window
// to play. Nothing is committed.
std::optional<LibraryItemPreview> previewLibraryItem(const TimelineController& controller,
                                                     const LibraryDropItem& item, int64_t timeMs) {
  const int64_t t = std::max<int64_t>(timeMs, 0);
  auto edit = applySegmentLibraryItem(controller, item, t, std::nullopt, true);
  if (!edit) return std::nullopt;
  // Computed from the edited composition, because the layout the controller holds does not know
  // the edit and a new transition can change overlaps and start times.
  const TimelineLayout layout = TimelineLayout::compute(controller.reel(), edit->composition);
  int64_t start = 0;
  int64_t end = 0;
  const std::string& id = edit->selection.id.value();
  if (std::holds_alternative<TransitionDropItem>(item)) {
    const PlacedSegment* placed = layout.placementOf(id);
    if (!placed) return std::nullopt;
    // The window spans the overlap and the lead on both sides, cut to the timeline. A segment
    // starting at 5000 with an overlap of 500 gives 4000 to 6500.
    start = std::max<int64_t>(placed->startMs - kTransitionLeadMs, 0);
    end = std::min(placed->startMs + placed->overlapMs + kTransitionLeadMs, layout.layerEndMs());
  } else {
    int64_t spanStart = 0;
    int64_t spanEnd = 0;
    if (edit->selection.kind == SelectionKind::video) {
      const auto clip = findItemById(edit->composition, id);
      if (!clip) return std::nullopt;
      spanStart = itemStart(*clip);
      spanEnd = itemEnd(*clip);
    } else {
      const PlacedSegment* placed = layout.placementOf(id);
      if (!placed) return std::nullopt;
      spanStart = placed->startMs;
      spanEnd = placed->endMs();
    }
    // Starts at t but moves back where needed to fit a full window. For a span of 1000 to 6000 and
    // t at 5000 the start is limited to 3500 and the end is 6000. A span shorter than the window
    // starts at its own beginning and ends at its own end.
    start = clampTo(t, spanStart, std::max(spanStart, spanEnd - kEffectWindowMs));
    end = std::min(start + kEffectWindowMs, spanEnd);
  }
  // The end is kept at least 1 ms after the start, so the window is not empty.
  return LibraryItemPreview{item, std::move(edit->composition), start, std::max(end, start + 1)};
}

}  // namespace tandrel
