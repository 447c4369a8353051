#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "preview/playback_entry.h"

namespace tandrel {

struct EditorPlaybackState;
struct PlacedSegment;

// The playlist entry of one placement of the main sequence. It starts after
// the transition into the segment (a transition layer plays the overlap),
// plays the reversed copy when it exists, else the asset's proxy or its own
// file (empty for an asset the editor does not know), at the segment's
// speed times its speed curve where the entry starts, and holds the last
// frame for the segment's hold plus extraTailMs.
PlaybackEntry playbackEntryFor(const EditorPlaybackState& state, const PlacedSegment& placement,
                               int64_t extraTailMs = 0);

// The editor's playlist of the effective layout: one entry per placement,
// each holding its last frame over the gap after it, the last one over the
// overlays that run past the main sequence. A gap before the first segment
// is a leading zero-length entry on its first frame; a reel without
// segments is one still as long as its overlays. Empty without a reel.
std::vector<PlaybackEntry> buildPreviewPlaylist(const EditorPlaybackState& state);

// How to load the playlist so that it shows a timeline time.
struct PreviewSeekPlan {
  std::vector<PlaybackEntry> playlist;
  std::size_t entryIndex = 0;
  // ms after the entry's inMs.
  int64_t seekOffsetMs = 0;
  // ms already spent in the entry's tail (a hold, a gap, the leading gap or
  // a still; at least 1 for the still of the leading entry).
  int64_t tailOffsetMs = 0;
  // The rate of the segment the time falls in; none before the first one.
  std::optional<double> rate;
};

// None without a reel or when the timeline is empty. Inside a transition
// the outgoing segment is loaded.
std::optional<PreviewSeekPlan> planPreviewSeek(const EditorPlaybackState& state, int64_t timeMs);

}  // namespace tandrel
