/*
 * Picks the segments that can be cut, detects their scene changes and rebuilds the snapshot with
 * pieces in place of the segments. Cut times travel between the steps in a map keyed by segment
 * id, so the ids must still match when the cuts are applied. The input snapshot is never changed;
 * a new one is returned.
 */
#include "fx/scene_cut.h"

#include "fx/scene_changes.h"
#include "timeline/reel_composition.h"
#include "timeline/segment_cuts.h"

namespace tandrel {

std::vector<ReelSegment> cuttableSegments(const EditorSnapshot& snapshot,
                                          const std::map<std::string, MediaAsset>& assets) {
  std::vector<ReelSegment> candidates;
  for (const ReelSegment& segment : snapshot.reel.segments) {
    const auto asset = assets.find(segment.assetId);
    // A missing width counts as 0, so such an asset is skipped like one without a picture.
    if (asset == assets.end() || asset->second.width.value_or(0) <= 0) continue;
    if (snapshot.composition.compoundClips.find(segment.id) != nullptr) continue;
    candidates.push_back(segment);
  }
  return candidates;
}

SegmentCuts detectSegmentSceneCuts(const FfmpegService& ffmpeg,
                                   const std::vector<ReelSegment>& segments,
                                   const std::map<std::string, MediaAsset>& assets,
                                   double threshold) {
  SegmentCuts cuts;
  for (const ReelSegment& segment : segments) {
    // at() throws std::out_of_range for an unknown asset, so the segments should come from
    // cuttableSegments with the same map.
    const MediaAsset& asset = assets.at(segment.assetId);
    const auto lines =
        detectSceneChanges(ffmpeg, asset.localPath, segment.endMs, segment.startMs, threshold);
    // A segment without scene changes still gets an entry, with an empty list.
    cuts[segment.id] = parseSceneCuts(lines, segment.startMs);
  }
  return cuts;
}

EditorSnapshot cutSegmentsIntoPieces(const EditorSnapshot& snapshot, const SegmentCuts& cuts,
                                     int64_t minPieceMs, const PieceSettingsFor& settingsFor) {
  const ReelComposition& composition = snapshot.composition;
  std::vector<ReelSegment> list;
  std::map<std::string, SegmentSettings> added;
  for (const ReelSegment& segment : snapshot.reel.segments) {
    const auto found = cuts.find(segment.id);
    if (found == cuts.end()) {
      list.push_back(segment);
      continue;
    }
    const SegmentSettings& settings = composition.segmentSettings(segment.id);
    // Splitting works in source order; the pieces are reordered before settingsFor sees them, so
    // its index 0 is the piece that plays first.
    std::vector<ReelSegment> pieces =
        orderPiecesForDirection(splitSegmentAtCuts(segment, found->second, minPieceMs), settings);
    std::vector<SegmentSettings> pieceSettings = settingsFor(settings, pieces);
    // A count that differs from the pieces, such as an empty answer, keeps the original segment
    // with its id and settings.
    if (pieceSettings.size() != pieces.size()) {
      list.push_back(segment);
      continue;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      // The id is read here before the piece is moved into the list on the next step; swapping the
      // two would read a moved-from id.
      added[pieces[i].id] = std::move(pieceSettings[i]);
      list.push_back(std::move(pieces[i]));
    }
  }
  if (added.empty()) return snapshot;
  auto map = composition.settingsBySegment.toMap();
  // The piece that kept the segment's id overwrites the old entry, while the new ids add theirs.
  for (auto& [id, settings] : added) map[id] = std::move(settings);
  ReelComposition next = composition;
  next.settingsBySegment = std::move(map);
  return EditorSnapshot{snapshot.reel.withSegments(std::move(list)), std::move(next)};
}

EditorSnapshot cutSnapshotAtScenes(const EditorSnapshot& snapshot, const SegmentCuts& cuts,
                                   int64_t minPieceMs) {
  return cutSegmentsIntoPieces(
      snapshot, cuts, minPieceMs,
      [](const SegmentSettings& settings, const std::vector<ReelSegment>& pieces) {
        std::vector<SegmentSettings> result;
        // A lone piece means no cut was kept; the empty result makes the caller leave that segment
        // alone.
        if (pieces.size() < 2) return result;
        for (std::size_t i = 0; i < pieces.size(); ++i)
          result.push_back(pieceSettings(settings, i, pieces.size(), false));
        return result;
      });
}

std::map<std::string, MediaAsset> assetsById(const std::vector<MediaAsset>& assets) {
  std::map<std::string, MediaAsset> byId;
  // emplace doesn't overwrite, so the first asset wins if an id occurs twice.
  for (const MediaAsset& asset : assets) byId.emplace(asset.id, asset);
  return byId;
}

}  // namespace tandrel
