/*
 * Plans the zoom of the pieces that segments are cut into. planAutoZoom gives the cut points to
 * cutSegmentsIntoPieces, whose callback gets one move per piece from zoomMovesFor, asks for a
 * centre where the piece zooms and writes both into the piece's settings. intervalCuts and
 * cutsInside supply cut times, and faceCentreOf answers centres from face tracks. Nothing is kept
 * between calls; results depend on the arguments, the seed included.
 */
#include "fx/auto_zoom.h"

#include <algorithm>
#include <array>
#include <random>

#include "fx/scene_changes.h"

namespace tandrel {
namespace {

constexpr double kAutoZoomFaceScore = 0.6;
constexpr int64_t kShortestZoomInterval = 250;

// Sorts the caller's vector in place and takes the upper middle value, so four values give the
// third. The vector must not be empty. The clamp is needed because a mapped face may lie outside
// the canvas.
double medianOfSorted(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  return std::clamp(values[values.size() / 2], 0.0, 1.0);
}

}  // namespace

// Only quickIn uses rampMs; the other moves carry 0, which spreads any change over the whole
// piece. With zoom 1.15, punchIn holds 1.15 throughout and zoomOut falls from 1.15 to 1.0.
ZoomMove zoomMoveOf(AutoZoomStyle style, double zoom, int64_t rampMs) {
  switch (style) {
    case AutoZoomStyle::punchIn:
      return {zoom, zoom, 0};
    case AutoZoomStyle::quickIn:
      return {1.0, zoom, rampMs};
    case AutoZoomStyle::slowIn:
      return {1.0, zoom, 0};
    case AutoZoomStyle::zoomOut:
      return {zoom, 1.0, 0};
    case AutoZoomStyle::mix:
      break;
  }
  return {};
}

std::vector<ZoomMove> zoomMovesFor(std::size_t count, bool leaveUnzoomed, int64_t rampMs,
                                   int64_t seed, AutoZoomStyle style, double zoom) {
  constexpr std::array<AutoZoomStyle, 4> kMixed{AutoZoomStyle::punchIn, AutoZoomStyle::quickIn,
                                                AutoZoomStyle::slowIn, AutoZoomStyle::zoomOut};
  std::mt19937 generator(static_cast<std::mt19937::result_type>(seed));
  // mix is never drawn: it stands for "no previous move".
  AutoZoomStyle previous = AutoZoomStyle::mix;
  std::vector<ZoomMove> moves;
  moves.reserve(count);
  for (std::size_t j = 0; j < count; ++j) {
    // Pieces 0, 4, 8 and so on stay still. Forgetting the previous move lets the piece after a
    // still one draw from all four.
    if (leaveUnzoomed && j % 4 == 0) {
      moves.push_back({});
      previous = AutoZoomStyle::mix;
      continue;
    }
    if (style != AutoZoomStyle::mix) {
      moves.push_back(zoomMoveOf(style, zoom, rampMs));
      continue;
    }
    // After a zoomed piece three candidates remain, otherwise four, so the list is never empty and
    // the upper bound below cannot wrap.
    std::vector<AutoZoomStyle> candidates;
    for (const AutoZoomStyle s : kMixed)
      if (s != previous) candidates.push_back(s);
    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
    const AutoZoomStyle chosen = candidates[pick(generator)];
    previous = chosen;
    moves.push_back(zoomMoveOf(chosen, zoom, rampMs));
  }
  return moves;
}

std::vector<int64_t> intervalCuts(const ReelSegment& segment, int64_t intervalMs) {
  std::vector<int64_t> cuts;
  const int64_t step = std::max(intervalMs, kShortestZoomInterval);
  for (int64_t t = segment.startMs + intervalMs; t < segment.endMs; t += step) cuts.push_back(t);
  return cuts;
}

// A cut on the segment's start or end would leave an empty piece, so both bounds are excluded.
// Duplicate times are kept.
std::vector<int64_t> cutsInside(const ReelSegment& segment, std::vector<int64_t> times) {
  std::erase_if(times, [&](int64_t t) { return t <= segment.startMs || t >= segment.endMs; });
  std::sort(times.begin(), times.end());
  return times;
}

std::optional<CanvasFraction> faceCentreOf(const ReelSegment& piece, const EditorSnapshot& snapshot,
                                           const AutoZoomFaces& faces) {
  // The piece is matched by asset and span, not by id, and the first chosen segment that contains
  // it wins. The track is then looked up under that segment's id.
  const auto owner =
      std::find_if(faces.chosen.begin(), faces.chosen.end(), [&](const ReelSegment& s) {
        return s.assetId == piece.assetId && s.startMs <= piece.startMs && piece.endMs <= s.endMs;
      });
  if (owner == faces.chosen.end()) return std::nullopt;
  const auto track = faces.tracks.find(owner->id);
  if (track == faces.tracks.end()) return std::nullopt;
  const auto asset = faces.assets.find(owner->assetId);
  // The mapper is made once, for the piece's midpoint, so all its samples go through the same
  // mapping.
  const ReframeMapper map =
      reframeMapperFor(snapshot, *owner, asset == faces.assets.end() ? nullptr : &asset->second,
                       (piece.startMs + piece.endMs) / 2);
  std::vector<double> xs;
  std::vector<double> ys;
  for (const FaceTrackSample& sample : track->second.samples) {
    // The span is half open, so a sample exactly on a cut counts for the later piece only.
    if (sample.tMs < piece.startMs || sample.tMs >= piece.endMs) continue;
    const FaceBox* main = nullptr;
    for (const FaceBox& face : sample.faces) {
      if (face.score < kAutoZoomFaceScore) continue;
      // The largest box by area wins, and on a tie the first one stays.
      if (!main || face.w * face.h > main->w * main->h) main = &face;
    }
    if (!main) continue;
    // The point is the box's horizontal middle but only 0.4 of its height from y: y 0.2 with h 0.5
    // gives 0.4, not 0.45.
    const CanvasFraction point = map(main->x + main->w / 2, main->y + 0.4 * main->h);
    xs.push_back(point.x);
    ys.push_back(point.y);
  }
  if (xs.empty()) return std::nullopt;
  // The medians of x and y are taken separately, so a few stray samples hardly move the centre,
  // though the result may be a point that no sample had.
  return CanvasFraction{medianOfSorted(xs), medianOfSorted(ys)};
}

EditorSnapshot planAutoZoom(const EditorSnapshot& snapshot, const SegmentCuts& cuts,
                            const AutoZoomOptions& options, const FaceCentreFinder& faceCentre,
                            int64_t seed) {
  return cutSegmentsIntoPieces(
      snapshot, cuts, options.minPieceMs,
      [&](const SegmentSettings& settings, const std::vector<ReelSegment>& pieces) {
        // The seed goes up with each callback, so a segment's moves depend on its place in the
        // order in which segments are cut.
        const std::vector<ZoomMove> moves =
            zoomMovesFor(pieces.size(), options.leaveUnzoomed, options.rampMs, seed++,
                         options.style, options.zoom);
        std::vector<SegmentSettings> result;
        for (std::size_t j = 0; j < pieces.size(); ++j) {
          const ZoomMove& move = moves[j];
          std::optional<CanvasFraction> centre;
          // A piece that stays at 1.0 needs no face search and keeps the middle of the canvas as
          // its centre.
          if ((move.z0 != 1 || move.z1 != 1) && faceCentre) centre = faceCentre(pieces[j]);
          SegmentSettings piece = pieceSettings(settings, j, pieces.size(), true);
          piece.zoomStart = move.z0;
          piece.zoomEnd = move.z1;
          piece.zoomRampMs = move.rampMs;
          piece.zoomX = centre ? centre->x : 0.5;
          piece.zoomY = centre ? centre->y : 0.5;
          result.push_back(std::move(piece));
        }
        return result;
      });
}

}  // namespace tandrel
