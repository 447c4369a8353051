/*
 * Keeps synced captions on screen when a timeline change removes the speech they followed. Such a
 * line is taken with its times from the old layout, tied to the source that now plays there, and
 * retimed against the new layout; other lines pass through unchanged.
 */
#include "timeline/caption_remap.h"

#include <algorithm>

#include "captions/caption_track.h"
#include "timeline/caption_line_layout.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// The placement covering t: the last starting at or before it, else the first.
const PlacedSegment& placementAt(const TimelineLayout& layout, int64_t t) {
  const int i = layout.lastStartingAtOrBefore(t);
  return layout.placements[i < 0 ? 0 : std::size_t(i)];
}

std::optional<CaptionLine> reanchored(const TimelineLayout& before, const TimelineLayout& after,
                                      const CaptionLine& line) {
  const auto old = layoutCaptionLine(before, line, true);
  // A line that was not shown before, or still finds a place afterwards, needs no new anchor.
  if (!old || layoutCaptionLine(after, line, true)) return std::nullopt;
  CaptionLine rebuilt = old->toLine(true);
  const int64_t a = old->start;
  // Checked before placementAt, which reads the first placement when none starts early enough.
  if (after.placements.empty() || rebuilt.words.empty() || after.isUncoveredAt(a)) {
    return std::nullopt;
  }
  const PlacedSegment& p = placementAt(after, a);
  std::vector<CaptionWord> words;
  for (CaptionWord w : rebuilt.words) {
    const int64_t sourceStart = p.timelineToSource(a + w.start);
    w.sourceStart = sourceStart;
    // At least 1 ms of source, even if both ends map to the same source time.
    w.sourceEnd = std::max(p.timelineToSource(a + w.end), sourceStart + 1);
    w.untranslated = false;
    words.push_back(std::move(w));
  }
  rebuilt.words = std::move(words);
  // Set before retiming, which places the words by the line's asset and segment.
  rebuilt.assetId = p.segment.assetId;
  rebuilt.segmentId = p.segment.id;
  return retimeCaptionLine(after, rebuilt);
}

}  // namespace

CaptionTrack remapCaptionTimes(const TimelineLayout& before, const TimelineLayout& after,
                               const CaptionTrack& track) {
  if (!track.synced || !track.lines) return track;
  std::vector<CaptionLine> lines;
  bool changed = false;
  for (const CaptionLine& line : *track.lines) {
    if (auto moved = reanchored(before, after, line)) {
      lines.push_back(std::move(*moved));
      changed = true;
    } else {
      lines.push_back(line);
    }
  }
  if (!changed) return track;
  CaptionTrack next = track;
  next.lines = SharedList<CaptionLine>(std::move(lines));
  return next;
}

}  // namespace tandrel
