#include "timeline/caption_cues.h"

#include "captions/caption_track.h"
#include "timeline/caption_line_layout.h"

namespace tandrel {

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

bool captionCuesFollowPlacements(const CaptionTrack& track) {
  return !track.lines.has_value() || track.synced;
}

}  // namespace tandrel
