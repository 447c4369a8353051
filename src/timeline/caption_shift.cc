#include "timeline/caption_shift.h"

#include <algorithm>
#include <unordered_map>

#include "timeline/editor_snapshot.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

std::optional<CaptionTrack> shiftedCaptions(
    const EditorSnapshot& before, const std::function<const TimelineLayout&()>& layoutOfBefore,
    const EditorSnapshot& next, const std::function<const TimelineLayout&()>& nextLayout) {
  const CaptionTrack& captions = next.composition.captions;
  const auto& oldLines = before.composition.captions.lines;
  if (captions.synced || !captions.lines || captions.lines->empty()) return std::nullopt;
  if (!oldLines || !captions.lines->sharesWith(*oldLines)) return std::nullopt;
  if (!(before.composition.gaps == next.composition.gaps)) return std::nullopt;
  // The same segments with the same settings (an overlay's commit): every
  // segment starts where it did, without laying the reel out again.
  if (next.reel.segments.sharesWith(before.reel.segments) &&
      next.composition.settingsBySegment.sharesWith(before.composition.settingsBySegment)) {
    return std::nullopt;
  }

  const auto& was = layoutOfBefore().placements;
  const auto& now = nextLayout().placements;
  // The segments in both layouts with their starts, in order. An edit
  // changes a run of segments: the equal ends of both lists are walked
  // without a lookup, the changed middle by its ids.
  struct Kept {
    int64_t oldStart;
    int64_t newStart;
  };
  std::vector<Kept> kept;
  kept.reserve(was.size());
  size_t head = 0;
  while (head < was.size() && head < now.size() && was[head].segment.id == now[head].segment.id) {
    kept.push_back({was[head].startMs, now[head].startMs});
    ++head;
  }
  size_t wasEnd = was.size();
  size_t nowEnd = now.size();
  while (wasEnd > head && nowEnd > head &&
         was[wasEnd - 1].segment.id == now[nowEnd - 1].segment.id) {
    --wasEnd;
    --nowEnd;
  }
  if (wasEnd > head && nowEnd > head) {
    std::unordered_map<std::string_view, size_t> nowIndex;
    nowIndex.reserve(nowEnd - head);
    for (size_t j = head; j < nowEnd; ++j) nowIndex.emplace(now[j].segment.id, j);
    std::optional<size_t> previous;
    for (size_t i = head; i < wasEnd; ++i) {
      const auto found = nowIndex.find(was[i].segment.id);
      if (found == nowIndex.end()) continue;
      // Kept segments in another order.
      if (previous && found->second <= *previous) return std::nullopt;
      previous = found->second;
      kept.push_back({was[i].startMs, now[found->second].startMs});
    }
  }
  for (size_t i = wasEnd, j = nowEnd; i < was.size(); ++i, ++j) {
    kept.push_back({was[i].startMs, now[j].startMs});
  }
  if (kept.empty()) return std::nullopt;

  const int64_t diff = kept.back().newStart - kept.back().oldStart;
  if (diff == 0) return std::nullopt;
  size_t boundaryIndex = 0;
  for (size_t i = kept.size(); i-- > 0;) {
    if (kept[i].newStart - kept[i].oldStart != diff) {
      boundaryIndex = i + 1;
      break;
    }
  }
  const int64_t boundary = kept[boundaryIndex].oldStart;

  std::vector<CaptionLine> lines = captions.lines->toVector();
  bool moved = false;
  for (CaptionLine& line : lines) {
    if (line.start < boundary) continue;
    const int64_t by = std::max(diff, -line.start);
    if (by == 0) continue;
    line.start += by;
    line.end += by;
    moved = true;
  }
  if (!moved) return std::nullopt;
  CaptionTrack shifted = captions;
  shifted.lines = SharedList<CaptionLine>(std::move(lines));
  return shifted;
}

}  // namespace tandrel
