/*
 * Collects a reel's spoken words by looking up the transcript behind each segment and keeping the
 * words that fit its source range.
 */
#include "ai/reel_content.h"

#include "timeline/reel.h"
#include "timeline/reel_segment.h"
#include "transcribe/transcript.h"

namespace tandrel {

std::string reelContentText(const Reel& reel, const TranscriptLookup& transcriptOf) {
  std::vector<ReelSegment> segments(reel.segments.begin(), reel.segments.end());
  std::string text;
  for (const ReelSegment& segment : orderedSegments(segments)) {
    auto transcript = transcriptOf(segment.assetId);
    if (!transcript) continue;
    std::string line;
    bool first = true;
    for (const auto& part : transcript->segments) {
      for (const auto& word : part.words) {
        // Both bounds are inclusive: in a segment of 1000–2000, a word at 1000–1200 stays and one
        // at 1900–2050 goes.
        if (word.start < segment.startMs || word.end > segment.endMs) continue;
        if (!first) line += ' ';
        first = false;
        line += word.text;
      }
    }
    text += line + '\n';
  }
  return text;
}

}  // namespace tandrel
