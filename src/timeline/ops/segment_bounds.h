#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

class TimelineController;
struct PlacedSegment;
struct ReelSegment;

enum class SegmentEdge { start, end };

// The length of an asset's media in ms, or nothing when unknown (no limit).
using SourceDurationLookup = std::function<std::optional<int64_t>(const std::string& assetId)>;

// Edits of segment bounds and placement. Each answers true when it committed
// (once, with the key) and false, committing nothing, when the main track is
// locked, the segment is not laid out, or the bounds admit no move. Deltas
// are ms on the timeline; a segment keeps at least 300 ms on the timeline and
// stays inside its source.

// Moves one edge while every other segment keeps its start: the start edge
// only into the free time before the segment, the end edge only into the
// free time after it. Rewrites the gaps.
bool trimSegment(TimelineController& controller, const std::string& segmentId, SegmentEdge edge,
                 int64_t delta, const SourceDurationLookup& sourceDuration,
                 std::optional<std::string> key = {});
// Moves one edge and lets the later segments follow (ripple); gaps unchanged.
bool setSegmentBounds(TimelineController& controller, const std::string& segmentId,
                      SegmentEdge edge, int64_t delta,
                      const SourceDurationLookup& sourceDuration = {},
                      std::optional<std::string> key = {});
// Puts the given segments in place of those with their ids; commits the reel
// only when a source start or end changed.
bool applySegmentChanges(TimelineController& controller, const std::vector<ReelSegment>& changed,
                         std::optional<std::string> key = {});
// Shows other source material in the same place and length; a positive delta
// shows earlier material.
bool slipSegment(TimelineController& controller, const std::string& segmentId, int64_t delta,
                 const SourceDurationLookup& sourceDuration, std::optional<std::string> key = {});
// The same for an overlay video clip or an audio clip without remix pieces.
bool slipItem(TimelineController& controller, const std::string& itemId, int64_t delta,
              std::optional<int64_t> sourceDurationMs, std::optional<std::string> key = {});
// Moves the cut between two neighbouring placements; the total length stays.
bool rollEdit(TimelineController& controller, const PlacedSegment& left, const PlacedSegment& right,
              int64_t delta, const SourceDurationLookup& sourceDuration,
              std::optional<std::string> key = {});
// rollEdit of the segment and the one after it.
bool rollCutAfter(TimelineController& controller, const std::string& segmentId, int64_t delta,
                  const SourceDurationLookup& sourceDuration, std::optional<std::string> key = {});
// rollEdit of the segments before and after this one: it keeps its source
// span and moves in time.
bool slideSegment(TimelineController& controller, const std::string& segmentId, int64_t delta,
                  const SourceDurationLookup& sourceDuration, std::optional<std::string> key = {});
// Moves the segment inside the free time around it; the neighbours stay.
bool moveSegmentInGaps(TimelineController& controller, const std::string& segmentId, int64_t delta,
                       std::optional<std::string> key = {});
// Moves every cut within 400 ms of a marker onto the nearest one (the first
// listed on a tie), rippling, one commit per moved cut under the key
// "beat-snap". Answers how many cuts moved.
int snapCutsToBeats(TimelineController& controller);

}  // namespace tandrel
