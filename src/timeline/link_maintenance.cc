/*
 * Repairs the ties between segments, overlay videos and sound clips that share a link id after an
 * edit. maintainLinks groups the segments of the new layout by link id, finds in each group the
 * one segment that held the id before, and chains the pieces that follow it without a break.
 * cutLinkedAudio then compares the old span with the new pieces and splits or shifts the linked
 * sound to match. Results gather in a copy of the next composition, which is returned only when
 * something in it was replaced.
 */
#include "timeline/link_maintenance.h"

#include <algorithm>
#include <map>

#include "timeline/editor_snapshot.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// Where a linked thing was before the edit: timeline start, source start on
// the multicam master clock, and end (hold excluded).
struct Span {
  int64_t start = 0;
  int64_t sourceStart = 0;
  int64_t end = 0;
};

// Subtracting the angle's offset makes source starts of different angles comparable: with an
// offset of 1200, a segment starting at 5000 in its own file reads 3800.
int64_t masterClockStart(const ReelComposition& composition, const ReelSegment& segment) {
  if (!composition.multicam) return segment.startMs;
  if (const int64_t* offset = composition.multicam->offsets.find(segment.assetId)) {
    return segment.startMs - *offset;
  }
  return segment.startMs;
}

Span spanOf(const PlacedSegment& p, const ReelComposition& composition) {
  return {p.startMs, masterClockStart(composition, p.segment), p.endMs() - p.settings.holdMs};
}

// The link id has to match as well as the id, so a thing that gained its link in this edit has no
// old span.
std::optional<Span> oldSpan(const EditorSnapshot& before, const TimelineLayout& beforeLayout,
                            const std::string& id, const std::string& linkId) {
  const PlacedSegment* p = beforeLayout.placementOf(id);
  if (p && p->settings.linkId == linkId) return spanOf(*p, before.composition);
  for (const VideoClip& v : before.composition.videos) {
    if (v.id == id && v.linkId == linkId) return Span{v.start, v.sourceIn, v.end()};
  }
  return std::nullopt;
}

bool anyLinkedSettings(const ReelComposition& composition) {
  return std::any_of(composition.settingsBySegment.begin(), composition.settingsBySegment.end(),
                     [](const auto& entry) { return entry.second.linkId.has_value(); });
}

std::string pieceLinkId(const std::string& linkId, int64_t start) {
  return linkId + "@" + std::to_string(start);
}

// Example: the old span is 1000 to 9000 from source 0, and the sound starts at 1200, lasts 7800
// and has offset 0. New pieces 1000 to 4000 from source 0 and 4000 to 7000 from source 5000 give a
// part from 1200 to 4000 at offset 0 and one from 4000 to 7000 at offset 4800, so the 200 ms lag
// survives the cut.
void cutLinkedAudio(ReelComposition& composition, const ReelComposition& beforeComposition,
                    const std::string& linkId, const Span& old, const std::vector<Span>& pieces,
                    const std::function<std::string()>& makeId) {
  if (pieces.empty()) return;
  for (const AudioClip& clip : beforeComposition.audioClips) {
    if (clip.linkId != linkId || !clip.remixPieces.empty()) continue;
    const auto& now = composition.audioClips;
    const auto first =
        std::find_if(now.begin(), now.end(), [&](const AudioClip& a) { return a.id == clip.id; });
    // A sound clip that the same edit removed or altered is left as the edit put it.
    if (first == now.end() || !(*first == clip)) continue;
    const auto track = composition.trackById(clip.trackId);
    if (track && track->locked) continue;

    const int64_t m = clip.start, o = clip.duration, t = clip.sourceOffset;
    std::vector<AudioClip> cut;
    for (size_t j = 0; j < pieces.size(); ++j) {
      const Span& piece = pieces[j];
      const bool isFirst = j == 0, isLast = j + 1 == pieces.size();
      AudioClip part = clip;
      // Only the first part's start carries the sound's lead or lag against the picture. If the
      // start is raised to 0, sourceOffset below skips the same amount of sound.
      part.start = std::max<int64_t>(0, isFirst ? piece.start + (m - old.start) : piece.start);
      part.sourceOffset = std::max<int64_t>(0, piece.sourceStart - old.sourceStart + t +
                                                   (part.start - piece.start) - (m - old.start));
      // The last part keeps the old overhang past the picture's end; the others stop with their
      // piece.
      const int64_t end = isLast ? piece.end + (m + o - old.end) : piece.end;
      part.duration = std::max<int64_t>(100, end - part.start);
      // The first part keeps the clip's id and link. Later parts take the link name that
      // maintainLinks gives the segment piece starting at the same time, so each pair stays
      // linked.
      if (!isFirst) {
        part.id = makeId();
        part.linkId = pieceLinkId(linkId, piece.start);
        part.fadeIn = 0;
        part.volumeKeyframes = {};
        part.remixPieces = {};
        part.disabled = false;
      }
      if (!isLast) part.fadeOut = 0;
      // A fade never outlasts its piece, so no fade starts before the clip.
      part.fadeIn = std::min(part.fadeIn, part.duration);
      part.fadeOut = std::min(part.fadeOut, part.duration);
      cut.push_back(std::move(part));
    }
    // Leaving the list untouched keeps it shared, which is how the caller tells that nothing
    // changed.
    if (cut.size() == 1 && cut[0].start == clip.start && cut[0].duration == clip.duration &&
        cut[0].sourceOffset == clip.sourceOffset) {
      continue;
    }
    std::vector<AudioClip> replaced;
    replaced.reserve(now.size() + cut.size());
    for (const AudioClip& a : now) {
      if (a.id == clip.id) {
        replaced.insert(replaced.end(), cut.begin(), cut.end());
      } else {
        replaced.push_back(a);
      }
    }
    composition.audioClips = SharedList<AudioClip>(std::move(replaced));
  }
}

}  // namespace

std::optional<ReelComposition> maintainLinks(
    const EditorSnapshot& before, const std::function<const TimelineLayout&()>& beforeLayout,
    const EditorSnapshot& next, const std::function<const TimelineLayout&()>& nextLayout,
    bool linkage, const std::function<std::string()>& makeId) {
  // Segments, their settings and gaps, the overlay videos and the sound
  // clips all as they were (an overlay's commit): every linked thing is
  // where its partner left it.
  const ReelComposition& a = before.composition;
  const ReelComposition& b = next.composition;
  if (next.reel.segments.sharesWith(before.reel.segments) &&
      b.settingsBySegment.sharesWith(a.settingsBySegment) && b.gaps.sharesWith(a.gaps) &&
      b.videos.sharesWith(a.videos) && b.audioClips.sharesWith(a.audioClips) &&
      b.multicam == a.multicam) {
    return std::nullopt;
  }
  // The before side counts too: a linked segment moved to an overlay may leave no linked settings
  // in next.
  if (!anyLinkedSettings(next.composition) && !anyLinkedSettings(before.composition)) {
    return std::nullopt;
  }
  const TimelineLayout& after = nextLayout();
  ReelComposition result = next.composition;
  bool changed = false;

  std::vector<std::string> order;
  std::map<std::string, std::vector<const PlacedSegment*>> groups;
  for (const auto& p : after.placements) {
    if (!p.settings.linkId) continue;
    auto& group = groups[*p.settings.linkId];
    if (group.empty()) order.push_back(*p.settings.linkId);
    group.push_back(&p);
  }
  auto settingsMap = result.settingsBySegment.toMap();
  bool settingsChanged = false;
  for (const std::string& linkId : order) {
    const auto& group = groups[linkId];
    const PlacedSegment* anchor = nullptr;
    std::optional<Span> anchorSpan;
    int anchors = 0;
    for (const PlacedSegment* p : group) {
      if (auto span = oldSpan(before, beforeLayout(), p->segment.id, linkId)) {
        ++anchors;
        anchor = p;
        anchorSpan = span;
      }
    }
    // With no earlier holder there is no old span to measure from, and with several there is no
    // single one, so the group stays as it is.
    if (anchors != 1) continue;
    std::vector<const PlacedSegment*> others;
    for (const PlacedSegment* p : group) {
      if (p != anchor) others.push_back(p);
    }
    std::stable_sort(
        others.begin(), others.end(),
        [](const PlacedSegment* a, const PlacedSegment* b) { return a->startMs < b->startMs; });
    std::vector<const PlacedSegment*> chain{anchor};
    for (const PlacedSegment* p : others) {
      // A piece continues the chain when it meets the last end, overlap included: after an end at
      // 4000, a start of 3500 with an overlap of 500 fits. A segment that does not continue it
      // loses its link.
      const bool continues =
          p->startMs + p->overlapMs == chain.back()->endMs() && p->startMs > anchor->startMs;
      if (continues) chain.push_back(p);
      SegmentSettings rewritten = result.segmentSettings(p->segment.id);
      rewritten.linkId = continues ? std::optional(pieceLinkId(linkId, p->startMs)) : std::nullopt;
      settingsMap[p->segment.id] = std::move(rewritten);
      settingsChanged = true;
    }
    if (linkage) {
      std::vector<Span> pieces;
      for (const PlacedSegment* p : chain) pieces.push_back(spanOf(*p, next.composition));
      const auto audioBefore = result.audioClips;
      cutLinkedAudio(result, before.composition, linkId, *anchorSpan, pieces, makeId);
      changed = changed || !result.audioClips.sharesWith(audioBefore);
    }
  }
  if (settingsChanged) {
    result.settingsBySegment = SharedMap<std::string, SegmentSettings>(std::move(settingsMap));
    changed = true;
  }

  // A linked video whose id was a main-sequence segment before now lies on an overlay. Its new
  // place is the single piece, so the sound shifts with it and is not split.
  if (linkage) {
    for (const VideoClip& v : next.composition.videos) {
      if (!v.linkId || !beforeLayout().placementOf(v.id)) continue;
      auto span = oldSpan(before, beforeLayout(), v.id, *v.linkId);
      if (!span) continue;
      const auto audioBefore = result.audioClips;
      cutLinkedAudio(result, before.composition, *v.linkId, *span,
                     {Span{v.start, v.sourceIn, v.end()}}, makeId);
      changed = changed || !result.audioClips.sharesWith(audioBefore);
    }
  }
  if (!changed) return std::nullopt;
  return result;
}

}  // namespace tandrel
