/*
 * Builds caption lines from the transcripts, either afresh or only for the placed segments that
 * have none. generateCaptions calls ensureCaptions, which picks regenerateCaptions when the track
 * has no line list and addCaptionsForUncoveredSegments otherwise. Changes are made on a copy of
 * the track and committed through updateCaptionTrack, which also switches captions on.
 */
#include "timeline/ops/caption_generation.h"

#include <algorithm>
#include <set>

#include "timeline/caption_words.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

void sortByStart(std::vector<CaptionLine>& lines) {
  // Stable, so lines with the same start keep the order in which they were put into the list.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const CaptionLine& a, const CaptionLine& b) { return a.start < b.start; });
}

bool coversSegment(const CaptionLine& line, const ReelSegment& segment) {
  if (line.assetId != segment.assetId) return false;
  return std::any_of(line.words.begin(), line.words.end(), [&](const CaptionWord& w) {
    // One overlapping word is enough, and touching is not overlapping: for a segment from 1000 to
    // 2000, a word from 900 to 1000 does not count but one from 1900 to 2100 does. Words without
    // source times never cover anything.
    return w.hasSourceTimes() && *w.sourceStart < segment.endMs && segment.startMs < *w.sourceEnd;
  });
}

std::size_t lineCount(const CaptionTrack& track) { return track.lines ? track.lines->size() : 0; }

}  // namespace

bool regenerateCaptions(TimelineController& controller, std::optional<int> wordsPerLine,
                        std::optional<std::string> key) {
  if (controller.transcripts().empty()) return false;
  const CaptionTrack& current = controller.composition().captions;
  CaptionTrack next = current;
  next.enabled = true;
  if (wordsPerLine) next.wordsPerLine = *wordsPerLine;
  std::vector<CaptionLine> lines =
      buildCaptionLines(controller.layout(), next, controller.transcripts());
  // Noted before the kept lanes join the list, so the answer speaks of newly built lines only. The
  // commit happens even when there are none.
  const bool built = !lines.empty();
  bool keptLanes = false;
  if (current.lines) {
    for (const CaptionLine& line : *current.lines) {
      if (line.trackKey.empty()) continue;
      lines.push_back(line);
      keptLanes = true;
    }
  }
  if (keptLanes) sortByStart(lines);
  next.lines = SharedList<CaptionLine>(std::move(lines));
  next.edited = keptLanes;
  updateCaptionTrack(controller, std::move(next), std::move(key));
  return built;
}

int addCaptionsForUncoveredSegments(TimelineController& controller) {
  const CaptionTrack& track = controller.composition().captions;
  const auto& transcripts = controller.transcripts();
  if (!track.lines || transcripts.empty()) return 0;
  std::set<std::string> uncovered;
  for (const PlacedSegment& p : controller.layout().placements) {
    // A segment without a transcript could never get lines, so it does not count as uncovered.
    if (!transcripts.contains(p.segment.assetId)) continue;
    const bool covered =
        std::any_of(track.lines->begin(), track.lines->end(),
                    [&](const CaptionLine& l) { return coversSegment(l, p.segment); });
    if (!covered) uncovered.insert(p.segment.id);
  }
  if (uncovered.empty()) return 0;

  std::set<std::string> taken;
  for (const CaptionLine& line : *track.lines) taken.insert(line.id);
  std::vector<CaptionLine> lines(track.lines->begin(), track.lines->end());
  std::size_t counter = lines.size();
  int added = 0;
  // Lines are built for the whole timeline and only those of uncovered segments are taken, which
  // leaves existing lines as they are.
  for (CaptionLine& line : buildCaptionLines(controller.layout(), track, transcripts)) {
    if (!line.segmentId || !uncovered.contains(*line.segmentId)) continue;
    // Built ids may clash with ids in use, so each added line is renamed. With three lines the
    // first try is cap4, then cap5 if that is taken.
    do {
      ++counter;
      line.id = "cap" + std::to_string(counter);
    } while (taken.contains(line.id));
    taken.insert(line.id);
    lines.push_back(std::move(line));
    ++added;
  }
  if (added == 0) return 0;
  sortByStart(lines);
  CaptionTrack next = track;
  next.enabled = true;
  next.lines = SharedList<CaptionLine>(std::move(lines));
  updateCaptionTrack(controller, std::move(next));
  return added;
}

bool ensureCaptions(TimelineController& controller) {
  const CaptionTrack& track = controller.composition().captions;
  if (!track.lines) return regenerateCaptions(controller);
  // Adding lines already switches captions on, so a commit of its own is needed only when nothing
  // was added. An empty list, as deleting every line leaves, comes this way too and is filled
  // again.
  if (addCaptionsForUncoveredSegments(controller) == 0 &&
      !controller.composition().captions.enabled) {
    CaptionTrack next = controller.composition().captions;
    next.enabled = true;
    updateCaptionTrack(controller, std::move(next));
  }
  return true;
}

int generateCaptions(TimelineController& controller) {
  const std::size_t before = lineCount(controller.composition().captions);
  if (!ensureCaptions(controller)) return 0;
  controller.select(SelectedItem{SelectionKind::captions, std::nullopt});
  // Converted to int before subtracting; a missing list counts as 0.
  return int(lineCount(controller.composition().captions)) - int(before);
}

}  // namespace tandrel
