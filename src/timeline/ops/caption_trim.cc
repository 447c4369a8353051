/*
 * Moves one edge of a caption line and refits its word times to the new length. trimCaptionLine
 * leaves finding the line and committing to replaceCaptionLine and only supplies the replacement,
 * a list of one trimmed line.
 */
#include "timeline/ops/caption_trim.h"

#include <algorithm>

#include "captions/caption_line.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/time_math.h"

namespace tandrel {
namespace {

constexpr int64_t kMinLineMs = 100;

// Word times count from the line's start: shifted by -shiftMs and kept
// within 0 .. length.
SharedList<CaptionWord> wordsWithin(const SharedList<CaptionWord>& words, int64_t shiftMs,
                                    int64_t lengthMs) {
  std::vector<CaptionWord> result = words.toVector();
  for (CaptionWord& word : result) {
    // With a shift of 500 and a length of 1000, a word at 300 .. 700 becomes 0 .. 200. A word cut
    // off completely shrinks to zero length but stays in the list.
    word.start = clampTo<int64_t>(word.start - shiftMs, 0, lengthMs);
    // The lower bound is the start just clamped, so the two lines cannot be swapped.
    word.end = clampTo<int64_t>(word.end - shiftMs, word.start, lengthMs);
  }
  return result;
}

}  // namespace

CaptionLine trimmedCaptionLine(const CaptionLine& line, bool atStart, int64_t timeMs) {
  CaptionLine result = line;
  int64_t shift = 0;
  if (atStart) {
    result.start = clampTo<int64_t>(timeMs, 0, line.end - kMinLineMs);
    shift = result.start - line.start;
  } else {
    result.end = std::max(timeMs, line.start + kMinLineMs);
  }
  const int64_t length = result.end - result.start;
  result.words = wordsWithin(line.words, shift, length);
  result.translatedWords = wordsWithin(line.translatedWords, shift, length);
  return result;
}

bool trimCaptionLine(TimelineController& controller, const std::string& lineId, bool atStart,
                     int64_t timeMs, const std::optional<std::string>& key) {
  return replaceCaptionLine(
      controller, lineId,
      [&](const CaptionLine& line) {
        return std::vector<CaptionLine>{trimmedCaptionLine(line, atStart, timeMs)};
      },
      key);
}

}  // namespace tandrel
