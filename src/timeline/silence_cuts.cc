/*
 * Cuts unwanted source ranges out of a reel's segments, and carries such a cut over to a snapshot
 * that may have been edited since. The two cut functions build a new segment list in reel order,
 * where cutSilencesFromSegment turns one segment into its pieces, and leave the given reel
 * untouched. applySegmentPieces takes the reels from before and after a cut, matches pieces to
 * their segment by id and position, and puts them into the current snapshot with settings made for
 * each piece.
 */
#include "timeline/silence_cuts.h"

#include <algorithm>

#include "audio/audio_library_service.h"
#include "timeline/reel_segment.h"
#include "timeline/segment_cuts.h"

namespace tandrel {
namespace {

constexpr int64_t kFillerMinPieceMs = 200;

std::vector<MsRange> toRanges(const std::vector<Silence>& silences) {
  std::vector<MsRange> ranges;
  ranges.reserve(silences.size());
  for (const Silence& s : silences) ranges.push_back({s.start, s.end});
  return ranges;
}

// A piece's settings: the segment's, with the keyframes of its span, the
// incoming transition only on the first piece and the hold only on the last.
SegmentSettings pieceSettings(const SegmentSettings& stored, const ReelSegment& original,
                              const ReelSegment& piece, bool first, bool last) {
  SegmentSettings settings = stored;
  const TransformSample fallback = stored.staticSample();
  KeyframeList keys = stored.keyframes;
  // First drops the keys before the piece, then those after it. For a piece 3000..5000 of a
  // segment 1000..9000 the list is split at 3000 and the second part kept, then that part is split
  // at 5000 and its first part kept. A piece that shares an edge with the segment needs no split
  // there.
  if (piece.startMs > original.startMs)
    keys = splitKeyframesAt(keys, piece.startMs, fallback).second;
  if (piece.endMs < original.endMs) keys = splitKeyframesAt(keys, piece.endMs, fallback).first;
  settings.keyframes = std::move(keys);
  if (!first) settings.transition = TransitionType::cut;
  if (!last) settings.holdMs = 0;
  return settings;
}

}  // namespace

Reel cutSilencesFromReel(const AudioLibraryService& service, const Reel& reel,
                         const std::map<std::string, MediaAsset>& assets,
                         const std::function<void(double)>& onProgress,
                         const std::set<std::string>& keepWhole) {
  std::vector<ReelSegment> list;
  const size_t total = reel.segments.size();
  size_t done = 0;
  for (const ReelSegment& segment : reel.segments) {
    const auto asset = assets.find(segment.assetId);
    if (keepWhole.contains(segment.id) || asset == assets.end() || !asset->second.hasAudio) {
      list.push_back(segment);
    } else {
      const auto silences =
          service.detectSilences(asset->second.localPath, segment.endMs, segment.startMs);
      for (ReelSegment& piece : cutSilencesFromSegment(segment, toRanges(silences))) {
        list.push_back(std::move(piece));
      }
    }
    // Segments that were kept whole count too, so the last report is exactly 1. An empty reel
    // never gets here, so total is not 0 in the division.
    ++done;
    if (onProgress) onProgress(static_cast<double>(done) / static_cast<double>(total));
  }
  return reel.withSegments(std::move(list));
}

FillerWordCut cutFillerWordsFromReel(
    const Reel& reel,
    const std::function<std::vector<SourceRange>(const std::string& assetId)>& fillerWordsOf,
    const std::set<std::string>& keepWhole) {
  std::map<std::string, std::vector<MsRange>> rangesOf;
  FillerWordCut cut;
  std::vector<ReelSegment> list;
  for (const ReelSegment& segment : reel.segments) {
    if (keepWhole.contains(segment.id)) {
      list.push_back(segment);
      continue;
    }
    // An empty answer is stored as well, so an asset without filler words is not asked about again
    // for its next segment.
    auto found = rangesOf.find(segment.assetId);
    if (found == rangesOf.end()) {
      std::vector<MsRange> ranges;
      for (const SourceRange& r : fillerWordsOf(segment.assetId))
        ranges.push_back({r.start, r.end});
      found = rangesOf.emplace(segment.assetId, std::move(ranges)).first;
    }
    // Counted per segment: a word inside two segments that use the same asset counts twice.
    for (const MsRange& r : found->second) {
      if (rangeWithinSegment(segment, r)) ++cut.count;
    }
    // The final 0 is the margin, so a piece begins and ends right at the filler word.
    for (ReelSegment& piece :
         cutSilencesFromSegment(segment, found->second, kFillerMinPieceMs, 0)) {
      list.push_back(std::move(piece));
    }
  }
  cut.reel = reel.withSegments(std::move(list));
  return cut;
}

std::set<std::string> reversedSegmentIds(const EditorSnapshot& snapshot) {
  std::set<std::string> ids;
  for (const ReelSegment& s : snapshot.reel.segments) {
    if (snapshot.composition.segmentSettings(s.id).reversed) ids.insert(s.id);
  }
  return ids;
}

std::optional<EditorSnapshot> applySegmentPieces(const EditorSnapshot& current, const Reel& before,
                                                 const Reel& after) {
  // Each segment of the starting reel keeps its id on its first piece; the
  // pieces that follow it in the result are new.
  std::map<std::string, ReelSegment> originals;
  for (const ReelSegment& s : before.segments) originals.emplace(s.id, s);
  std::map<std::string, std::vector<ReelSegment>> piecesOf;
  std::string owner;
  // Relies on the order of the result: a known id opens a new owner, and the unknown ids after it
  // belong to that owner. With A, B before and A, x, y, B after, A owns A, x, y and B owns only
  // itself. Pieces ahead of the first known id have no owner and are dropped.
  for (const ReelSegment& s : after.segments) {
    if (originals.contains(s.id)) owner = s.id;
    if (!owner.empty()) piecesOf[owner].push_back(s);
  }

  auto settings = current.composition.settingsBySegment.toMap();
  std::vector<ReelSegment> list;
  bool changed = false;
  for (const ReelSegment& s : current.reel.segments) {
    const auto pieces = piecesOf.find(s.id);
    const auto original = originals.find(s.id);
    const SegmentSettings& stored = current.composition.segmentSettings(s.id);
    // Only a segment as it was when the cut started takes the cut's pieces:
    // one trimmed, moved to another source or reversed meanwhile stays.
    const bool same = original != originals.end() && original->second.assetId == s.assetId &&
                      original->second.startMs == s.startMs && original->second.endMs == s.endMs;
    // One piece equal to the segment means the cut left it alone. One piece with a different span
    // still counts as a cut, since the segment was shortened.
    const bool cut =
        pieces != piecesOf.end() && !(pieces->second.size() == 1 && pieces->second.front() == s);
    if (!same || !cut || stored.reversed) {
      list.push_back(s);
      continue;
    }
    changed = true;
    const auto& parts = pieces->second;
    for (size_t i = 0; i < parts.size(); ++i) {
      // The first piece has the segment's own id and overwrites its entry; the others add new
      // ones. stored comes from the current composition and not from this map, so that overwrite
      // does not change what later pieces copy.
      settings[parts[i].id] = pieceSettings(stored, s, parts[i], i == 0, i + 1 == parts.size());
      list.push_back(parts[i]);
    }
  }
  if (!changed) return std::nullopt;
  ReelComposition composition = current.composition;
  composition.settingsBySegment = std::move(settings);
  return EditorSnapshot{current.reel.withSegments(std::move(list)), std::move(composition)};
}

}  // namespace tandrel
