#pragma once

#include <cstdint>
#include <functional>

namespace tandrel {

struct EditorSnapshot;
struct MediaAsset;
struct ReelSegment;

// A point of the output canvas, in fractions of it (not clamped: a source
// point outside the shown window lands outside 0..1).
struct CanvasFraction {
  double x = 0;
  double y = 0;

  bool operator==(const CanvasFraction&) const = default;
};

// Maps a normalised source point (origin top left) to the canvas.
using ReframeMapper = std::function<CanvasFraction(double x, double y)>;

// Where the source points of a main-sequence segment land on the reel's
// canvas at a source time, under the segment's own reframe settings or the
// reel's mode. A missing asset, or one without a known size, counts as
// 1920x1080. A segment that follows the reel's faces without settings or a
// hand-set crop maps every point to x 0.5: the plan keeps the face in the
// middle. Reads no files.
ReframeMapper reframeMapperFor(const EditorSnapshot& snapshot, const ReelSegment& segment,
                               const MediaAsset* asset, int64_t atSourceMs);

}  // namespace tandrel
