#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "timeline/editor_snapshot.h"
#include "timeline/keyframe.h"

namespace tandrel {

struct ReframeSettings;
struct SegmentSettings;

// The pieces of a segment left around silent (or filler) source ranges, each
// ranges narrowed by the margin and pieces shorter than the minimum dropped;
// the first piece keeps the id. The segment itself when no piece is left.
std::vector<ReelSegment> cutSilencesFromSegment(const ReelSegment& segment,
                                                const std::vector<MsRange>& ranges,
                                                int64_t minLengthMs = kMinSegmentMs,
                                                int64_t marginMs = 120);

// A segment's keyframes (source clock) split at a source time: before ends
// and after starts with the key at the cut (the existing one, or a linear key
// holding the motion there); an eased span across the cut is baked first.
std::pair<KeyframeList, KeyframeList> splitKeyframesAt(const KeyframeList& keyframes, int64_t cutMs,
                                                       const TransformSample& fallback);

// The pieces of a segment in the order they play: last first when the
// segment plays reversed ("rev"), else as given.
std::vector<ReelSegment> orderPiecesForDirection(std::vector<ReelSegment> pieces,
                                                 const SegmentSettings& settings);

// The snapshot with a segment cut around a source range (edges closer than
// 300 ms snap to the segment's ends) and the middle part given the reframe;
// with the id of the middle part. Nothing for an unknown segment or a range
// shorter than 300 ms.
std::optional<std::pair<EditorSnapshot, std::string>> splitSegmentRange(
    const EditorSnapshot& snapshot, const std::string& segmentId,
    const std::optional<ReframeSettings>& reframe, std::optional<int64_t> rangeStartMs,
    std::optional<int64_t> rangeEndMs);

// A reel of exactly the listed segments, in the listed order, with a fresh
// composition keeping their settings (the first without its transition), the
// audio mix (ducking and loudness off), background and multicam. Throws
// std::invalid_argument for an id the reel does not hold.
std::pair<Reel, ReelComposition> composeReelFromSegments(
    const Reel& reel, const ReelComposition& composition,
    const std::vector<std::string>& segmentIds);

}  // namespace tandrel
