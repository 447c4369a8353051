/*
 * Joins a caption line with the one after it, and spreads one line's look over the whole track.
 * The pure functions mergedCaptionLines and trackWithLineLook work out the result, and the two
 * that take a controller look up the line, call them and commit.
 */
#include "timeline/ops/caption_line_merge.h"

#include <algorithm>
#include <vector>

#include "captions/caption_track.h"
#include "timeline/caption_line_layout.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

SharedList<CaptionWord> joined(const SharedList<CaptionWord>& first,
                               const SharedList<CaptionWord>& second, int64_t shift) {
  std::vector<CaptionWord> words = first.toVector();
  words.reserve(first.size() + second.size());
  for (CaptionWord word : second) {
    // With lines starting at 1000 and 3000 the shift is 2000, so a word from 100 to 400 in the
    // second line becomes 2100 to 2400.
    word.start += shift;
    word.end += shift;
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace

CaptionLine mergedCaptionLines(const CaptionLine& line, const CaptionLine& next) {
  const int64_t shift = next.start - line.start;
  CaptionLine merged = line;
  merged.words = joined(line.words, next.words, shift);
  merged.translatedWords = joined(line.translatedWords, next.translatedWords, shift);
  // Lines may overlap, so the next line can end before this one does.
  merged.end = std::max(line.end, next.end);
  return merged;
}

bool mergeCaptionLineWithNext(TimelineController& controller, const std::string& lineId) {
  const auto line = captionLine(controller, lineId);
  if (!line) return false;
  const auto& layouts = controller.captionLayouts();
  const CaptionLineLayout* next = nullptr;
  bool found = false;
  for (const auto& layout : layouts) {
    // Other lanes may lie between the two lines in layout order, so they are skipped rather than
    // ending the search.
    if (layout.line.trackKey != line->trackKey) continue;
    if (found) {
      next = &layout;
      break;
    }
    // Reached only until the line is found; the next layout of the lane then ends the loop above.
    found = layout.line.id == lineId;
  }
  if (next == nullptr) return false;
  // Taken from the layout because the builder also receives the laid-out line, so both starts are
  // shown times and their difference is the right shift.
  const CaptionLine following = next->toLine();
  return replaceCaptionLine(
      controller, lineId,
      [&](const CaptionLine& laidOut) {
        return std::vector<CaptionLine>{mergedCaptionLines(laidOut, following)};
      },
      std::nullopt, {following.id});
}

CaptionTrack trackWithLineLook(const CaptionTrack& track, const CaptionLine& line) {
  CaptionTrack next = track;
  if (line.style) next.style = *line.style;
  if (line.y) next.y = *line.y;
  if (line.x) next.x = *line.x;
  if (line.animation) next.lineAnimation = *line.animation;
  if (track.lines) {
    std::vector<CaptionLine> lines = track.lines->toVector();
    for (CaptionLine& each : lines) {
      // A value left on a line would go on hiding the track's look, so all are cleared, even on
      // lines that looked different from the chosen one.
      each.style.reset();
      each.y.reset();
      each.x.reset();
      each.animation.reset();
    }
    next.lines = SharedList<CaptionLine>(std::move(lines));
  }
  return next;
}

bool applyLineLookToTrack(TimelineController& controller, const std::string& lineId) {
  const CaptionTrack& track = controller.composition().captions;
  if (!track.lines || track.lines->empty()) return false;
  const auto line = captionLine(controller, lineId);
  if (!line) return false;
  updateCaptionTrack(controller, trackWithLineLook(track, *line));
  return true;
}

}  // namespace tandrel
