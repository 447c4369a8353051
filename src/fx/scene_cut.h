#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "timeline/editor_snapshot.h"
#include "timeline/segment_settings.h"

namespace tandrel {

class FfmpegService;

// Cut times (source ms, ascending) by segment id.
using SegmentCuts = std::map<std::string, std::vector<int64_t>>;

// The main-sequence segments that may be cut into pieces, in stored order:
// those whose asset is known and has a picture (a width above 0) and that
// are no compound clip (its pieces would fall outside the group it unfolds
// into).
std::vector<ReelSegment> cuttableSegments(const EditorSnapshot& snapshot,
                                          const std::map<std::string, MediaAsset>& assets);

// Detects the scene changes of each segment over its source span, one after
// another, with the threshold. Blocks its worker thread; throws what
// detectSceneChanges and parseSceneCuts throw.
SegmentCuts detectSegmentSceneCuts(const FfmpegService& ffmpeg,
                                   const std::vector<ReelSegment>& segments,
                                   const std::map<std::string, MediaAsset>& assets,
                                   double threshold);

// The settings of a segment's pieces (in play order), from the segment's
// settings; none leaves the segment as it is.
using PieceSettingsFor = std::function<std::vector<SegmentSettings>(
    const SegmentSettings& settings, const std::vector<ReelSegment>& pieces)>;

// The snapshot with each segment of the map split at its cuts (pieces of at
// least minPieceMs), its pieces put in the order they play and given the
// settings settingsFor answers (laid over the composition's; no entry is
// removed). Segments outside the map stay.
EditorSnapshot cutSegmentsIntoPieces(const EditorSnapshot& snapshot, const SegmentCuts& cuts,
                                     int64_t minPieceMs, const PieceSettingsFor& settingsFor);

// The snapshot with each segment of the map split at its cuts (pieces of
// at least minPieceMs) and the pieces put in the order they play. The
// pieces keep the segment's settings but for what one piece alone can hold
// (see pieceSettings). Segments without cuts, or whose cuts all fall
// outside their span, stay as they are.
EditorSnapshot cutSnapshotAtScenes(const EditorSnapshot& snapshot, const SegmentCuts& cuts,
                                   int64_t minPieceMs = 500);

// The project's assets by id.
std::map<std::string, MediaAsset> assetsById(const std::vector<MediaAsset>& assets);

}  // namespace tandrel
