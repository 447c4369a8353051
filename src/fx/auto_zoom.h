#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "fx/auto_zoom_options.h"
#include "fx/face_track.h"
#include "fx/reframe_mapper.h"
#include "fx/scene_cut.h"
#include "timeline/editor_snapshot.h"

namespace tandrel {

// A piece's zoom: the factor at its start and at its end, and the time over
// which it changes (0 = the whole piece).
struct ZoomMove {
  double z0 = 1;
  double z1 = 1;
  int64_t rampMs = 0;

  bool operator==(const ZoomMove&) const = default;
};

// The move of a style that names one (not mix).
ZoomMove zoomMoveOf(AutoZoomStyle style, double zoom, int64_t rampMs);

// One move per piece: with leaveUnzoomed every fourth piece from the first
// stays at 100 %; under mix each zoomed piece draws one of the four moves
// other than its zoomed predecessor's from a generator seeded with the seed.
std::vector<ZoomMove> zoomMovesFor(std::size_t count, bool leaveUnzoomed, int64_t rampMs,
                                   int64_t seed, AutoZoomStyle style, double zoom);

// Cut times every intervalMs (at least 250) from the segment's start,
// strictly before its end.
std::vector<int64_t> intervalCuts(const ReelSegment& segment, int64_t intervalMs);

// The times that lie strictly inside the segment's span, ascending.
std::vector<int64_t> cutsInside(const ReelSegment& segment, std::vector<int64_t> times);

// What the zoom centres are found from: the segments chosen for the run (in
// order), their face tracks by segment id, the snapshot the pieces are
// planned on and the project's assets.
struct AutoZoomFaces {
  std::vector<ReelSegment> chosen;
  std::map<std::string, FaceTrackData> tracks;
  std::map<std::string, MediaAsset> assets;
};

// The zoom centre of a piece (canvas fractions): the median of the main face
// of each sample in the piece's span, mapped through the reframe of the
// chosen segment it came from; none without such a segment, track or face.
std::optional<CanvasFraction> faceCentreOf(const ReelSegment& piece, const EditorSnapshot& snapshot,
                                           const AutoZoomFaces& faces);

using FaceCentreFinder = std::function<std::optional<CanvasFraction>(const ReelSegment& piece)>;

// The snapshot with every segment of the map cut at its cut points and given
// its zoom moves, centred where faceCentre answers for zoomed pieces; every
// other segment and setting stays. Pieces of a reversed segment are listed
// in the order they play. Each cut segment draws its moves with its own seed
// (seed, seed + 1, ...).
EditorSnapshot planAutoZoom(const EditorSnapshot& snapshot, const SegmentCuts& cuts,
                            const AutoZoomOptions& options, const FaceCentreFinder& faceCentre,
                            int64_t seed);

}  // namespace tandrel
