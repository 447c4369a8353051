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

  const TimelineLayout& beforeLayout = layoutOfBefore();
  const TimelineLayout& after = nextLayout();
  std::unordered_map<std::string_view, int64_t> newStarts;
  for (const auto& p : after.placements) newStarts.emplace(p.segment.id, p.startMs);
  std::unordered_map<std::string_view, int64_t> oldStarts;
  for (const auto& p : beforeLayout.placements) oldStarts.emplace(p.segment.id, p.startMs);

  struct Kept {
    std::string_view id;
    int64_t oldStart;
    int64_t newStart;
  };
  std::vector<Kept> kept;
  for (const auto& p : beforeLayout.placements) {
    auto it = newStarts.find(p.segment.id);
    if (it != newStarts.end()) kept.push_back({p.segment.id, p.startMs, it->second});
  }
  size_t index = 0;
  for (const auto& p : after.placements) {
    if (!oldStarts.contains(p.segment.id)) continue;
    if (index >= kept.size() || kept[index].id != p.segment.id) return std::nullopt;
    ++index;
  }
  if (kept.empty() || index != kept.size()) return std::nullopt;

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
