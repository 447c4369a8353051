#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "timeline/item_lookup.h"
#include "timeline/library_drop_item.h"
#include "timeline/reel_composition.h"
#include "timeline/selected_item.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class TimelineController;

using MakeId = std::function<std::string()>;

// Adds a library item at a time (negative: 0): an overlay item on a fitting
// track (the track under the drop first; a track made for it is one undo step
// of its own), a clip of the main sequence, or a segment's effect, look or
// transition. One commit; answers what to select, or nothing (no commit)
// when a segment-level item finds no target or a clip meets a locked main
// track.
std::optional<SelectedItem> addLibraryItem(
    TimelineController& controller, const LibraryDropItem& item, int64_t timeMs,
    const MakeId& makeId, bool atPlayhead,
    const std::optional<std::string>& trackId = std::nullopt);

// Inserts a clip segment of the asset among the clips: before the clip under
// the time, or after it when the time is past its middle; after the hooks;
// last at or after the end of the timeline. Commits.
SelectedItem insertClipSegment(TimelineController& controller, const AssetDropItem& asset,
                               int64_t timeMs, const MakeId& makeId);

// Appends the clip to the overlay videos and commits.
void addVideoClip(TimelineController& controller, VideoClip clip);

// A place for a copy of an overlay item from a time on, keeping its length:
// a free track of a fitting kind, the item's own track first. Commits;
// answers the copy's selection. The copy is enabled and leaves behind what
// belongs to the original's place (links, looks, keys and masks).
SelectedItem placeItemCopy(TimelineController& controller, const ItemRef& item, int64_t timeMs,
                           const MakeId& makeId);

// ---- effects, looks and transitions of segments

// A composition changed by a library item, with what to select.
struct LibraryEdit {
  ReelComposition composition;
  SelectedItem selection;
};

// The composition with an effect, look or transition applied where it would
// land; nothing for other items or without a target. Commits nothing.
std::optional<LibraryEdit> applySegmentLibraryItem(const TimelineController& controller,
                                                   const LibraryDropItem& item, int64_t timeMs,
                                                   const std::optional<std::string>& trackId,
                                                   bool atPlayhead);

// The index (from 1) of the placement whose start is nearest to the time;
// ties keep the earlier. The layout has at least two placements.
int nearestCutIndex(const TimelineController& controller, int64_t timeMs);

// What the preview plays while the user points at a library item: the
// changed composition and the window to play, [startMs, endMs).
struct LibraryItemPreview {
  LibraryDropItem item;
  ReelComposition composition;
  int64_t startMs = 0;
  int64_t endMs = 0;
};

// Nothing when the item finds no target (or is no segment-level item).
std::optional<LibraryItemPreview> previewLibraryItem(const TimelineController& controller,
                                                     const LibraryDropItem& item, int64_t timeMs);

}  // namespace tandrel
