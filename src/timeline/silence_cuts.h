#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/source_range.h"
#include "timeline/editor_snapshot.h"

namespace tandrel {

class AudioLibraryService;

// The reel with each segment whose source has sound cut around its silences
// (`AudioLibraryService::detectSilences` over its source span, then
// `cutSilencesFromSegment` with its default margin and minimum length).
// Segments of an unknown or sound-less asset and those in keepWhole stay as
// they are and run no FFmpeg. One FFmpeg run at a time; onProgress gets the
// share of segments done (0..1) on the calling thread after each segment.
// Blocks; throws what the analysis throws.
Reel cutSilencesFromReel(const AudioLibraryService& service, const Reel& reel,
                         const std::map<std::string, MediaAsset>& assets,
                         const std::function<void(double)>& onProgress = {},
                         const std::set<std::string>& keepWhole = {});

struct FillerWordCut {
  Reel reel;
  // Filler words lying wholly inside the span of a segment that was cut.
  int count = 0;
};

// The reel with each segment cut around the filler words of its asset
// (`Transcript::fillerWordRanges`; none without a transcript) with no margin
// and pieces of at least 200 ms. fillerWordsOf is asked once per asset.
// Segments in keepWhole stay and count nothing.
FillerWordCut cutFillerWordsFromReel(
    const Reel& reel,
    const std::function<std::vector<SourceRange>(const std::string& assetId)>& fillerWordsOf,
    const std::set<std::string>& keepWhole = {});

// The ids of the reel's segments that play reversed: cutting them would play
// their pieces in the wrong order.
std::set<std::string> reversedSegmentIds(const EditorSnapshot& snapshot);

// The current snapshot with the pieces of a cut applied: `before` is the reel
// the cut started from and `after` its result, where each segment of
// `before` is followed by the new pieces it was cut into. A segment still in
// the current reel with the same asset and source span, not reversed, is
// replaced by its pieces, each with a copy of its settings (keyframes split
// at the cuts, the incoming transition on the first piece only, the hold on
// the last only); everything else stays as it is now. None when no segment
// was replaced.
std::optional<EditorSnapshot> applySegmentPieces(const EditorSnapshot& current, const Reel& before,
                                                 const Reel& after);

}  // namespace tandrel
