#include "timeline/caption_cues.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "captions/caption_track.h"
#include "timeline/caption_line_layout.h"

namespace tandrel {
namespace {

// Whether two lines are alike in everything but their start and end (every
// other field of CaptionLine), compared in place: no line is copied.
bool alikeApartFromTimes(const CaptionLine& a, const CaptionLine& b) {
  const auto rest = [](const CaptionLine& l) {
    return std::tie(l.id, l.trackKey, l.words, l.translatedWords, l.assetId, l.segmentId,
                    l.startOffset, l.endOffset, l.shift, l.style, l.y, l.x, l.animation);
  };
  return rest(a) == rest(b);
}

// How far `next` moved from `before`, when that is all that differs.
std::optional<int64_t> lineMovedBy(const CaptionLine& before, const CaptionLine& next) {
  const int64_t by = next.start - before.start;
  if (next.end - before.end != by) return std::nullopt;
  if (!alikeApartFromTimes(before, next)) return std::nullopt;
  return by;
}

// Whether the cues, each moved by its amount, keep the order a fresh build
// gives them (by start, then end, then line; ties of lines moved alike keep
// theirs).
bool keepsOrder(const std::vector<CaptionCue>& cues, const std::vector<int64_t>& by) {
  for (std::size_t i = 1; i < cues.size(); ++i) {
    const int64_t start = *cues[i].start + by[i];
    const int64_t end = *cues[i].end + by[i];
    const int64_t prevStart = *cues[i - 1].start + by[i - 1];
    const int64_t prevEnd = *cues[i - 1].end + by[i - 1];
    if (start < prevStart || (start == prevStart && end < prevEnd)) return false;
    if (start == prevStart && end == prevEnd && by[i] != by[i - 1]) return false;
  }
  return true;
}

bool hasLineTimes(const CaptionCue& cue) { return cue.lineId && cue.start && cue.end; }

// The cue's line found walking the lines in their order from `from` (lines
// sorted by start give their cues in that order): its id, start and shown
// end match.
std::optional<std::size_t> lineOfCue(const CaptionCue& cue, const SharedList<CaptionLine>& lines,
                                     std::size_t from) {
  for (std::size_t j = from; j < lines.size(); ++j) {
    const CaptionLine& line = lines[j];
    if (line.start == *cue.start && captionLineShownEnd(line) == *cue.end &&
        line.id == *cue.lineId) {
      return j;
    }
  }
  return std::nullopt;
}

// How far each cue moves with its line (the lines before and the amounts
// by index); none when a cue has no line or its new place breaks the order.
std::optional<std::vector<int64_t>> cueMoves(const std::vector<CaptionCue>& cues,
                                             const SharedList<CaptionLine>& lines,
                                             const std::vector<int64_t>& lineBy) {
  std::vector<int64_t> by(cues.size(), 0);
  bool inOrder = true;
  std::size_t next = 0;
  for (std::size_t i = 0; i < cues.size() && inOrder; ++i) {
    if (!hasLineTimes(cues[i])) return std::nullopt;
    const auto line = lineOfCue(cues[i], lines, next);
    inOrder = line.has_value();
    if (!line) break;
    by[i] = lineBy[*line];
    next = *line + 1;
  }
  if (!inOrder) {
    // Lines out of order: found by id, which must then tell them apart.
    std::unordered_map<std::string_view, int64_t> byId;
    byId.reserve(lines.size());
    for (std::size_t j = 0; j < lines.size(); ++j) {
      const auto [at, added] = byId.emplace(lines[j].id, lineBy[j]);
      if (!added && at->second != lineBy[j]) return std::nullopt;
    }
    for (std::size_t i = 0; i < cues.size(); ++i) {
      if (!hasLineTimes(cues[i])) return std::nullopt;
      const auto found = byId.find(*cues[i].lineId);
      if (found == byId.end()) return std::nullopt;
      by[i] = found->second;
    }
  }
  if (!keepsOrder(cues, by)) return std::nullopt;
  return by;
}

void moveCues(std::vector<CaptionCue>& cues, const std::vector<int64_t>& by) {
  for (std::size_t i = 0; i < cues.size(); ++i) {
    if (by[i] == 0) continue;
    CaptionCue& cue = cues[i];
    *cue.start += by[i];
    *cue.end += by[i];
    for (TimedWord& word : cue.words) {
      word.start += by[i];
      word.end += by[i];
    }
  }
}

}  // namespace

std::pair<std::vector<CaptionCue>, std::vector<CaptionCue>> buildCaptionCues(
    const TimelineLayout& layout, const CaptionTrack& track,
    const TranscriptsByAsset& transcripts) {
  const bool stored = track.lines.has_value();
  const SharedList<CaptionLine> lines =
      stored ? *track.lines
             : SharedList<CaptionLine>(buildCaptionLines(layout, track, transcripts));
  const bool replaceMode =
      track.translation && track.translation->mode == CaptionTranslationMode::replace;
  const bool bilingual = secondaryTrack(track).has_value();

  std::pair<std::vector<CaptionCue>, std::vector<CaptionCue>> cues;
  for (CaptionLineLayout& laidOut : layoutCaptionLines(layout, lines, track.synced)) {
    std::vector<TimedWord>& words =
        replaceMode && !laidOut.translated.empty() ? laidOut.translated : laidOut.words;
    if (words.empty()) continue;
    const CaptionLine& line = laidOut.line;
    std::optional<std::string> lineId;
    if (stored) lineId = line.id;
    if (bilingual && !laidOut.secondary.empty()) {
      cues.second.push_back(CaptionCue{.words = std::move(laidOut.secondary),
                                       .start = laidOut.start,
                                       .end = laidOut.end,
                                       .lineId = lineId,
                                       .trackKey = line.trackKey});
    }
    cues.first.push_back(CaptionCue{.words = std::move(words),
                                    .start = laidOut.start,
                                    .end = laidOut.end,
                                    .lineId = std::move(lineId),
                                    .style = line.style,
                                    .y = line.y,
                                    .x = line.x,
                                    .animation = line.animation,
                                    .trackKey = line.trackKey});
  }
  return cues;
}

bool moveCaptionCues(const CaptionTrack& before, const CaptionTrack& next, CaptionCuePair& cues) {
  if (!before.lines || !next.lines || before.synced || next.synced) return false;
  const SharedList<CaptionLine>& oldLines = *before.lines;
  const SharedList<CaptionLine>& newLines = *next.lines;
  if (oldLines.size() != newLines.size()) return false;
  // The rest of the track alike: only the lines differ.
  CaptionTrack beforeRest = before;
  CaptionTrack nextRest = next;
  beforeRest.lines.reset();
  nextRest.lines.reset();
  if (!(beforeRest == nextRest)) return false;

  std::vector<int64_t> lineBy(newLines.size(), 0);
  for (std::size_t i = 0; i < newLines.size(); ++i) {
    const auto by = lineMovedBy(oldLines[i], newLines[i]);
    if (!by) return false;
    lineBy[i] = *by;
  }
  const auto first = cueMoves(cues.first, oldLines, lineBy);
  const auto second = first ? cueMoves(cues.second, oldLines, lineBy) : std::nullopt;
  if (!second) return false;
  moveCues(cues.first, *first);
  moveCues(cues.second, *second);
  return true;
}

bool captionCuesFollowPlacements(const CaptionTrack& track) {
  return !track.lines.has_value() || track.synced;
}

}  // namespace tandrel
