/*
 * Cuts a caption line in two at a timeline time. The cut becomes an offset into the line, and the
 * words and translated words are each divided at it by the same rule.
 */
#include "timeline/caption_line_split.h"

#include <algorithm>

namespace tandrel {

std::pair<SharedList<CaptionWord>, SharedList<CaptionWord>> splitCaptionWords(
    const SharedList<CaptionWord>& words, int64_t d) {
  std::vector<CaptionWord> left, right;
  for (CaptionWord word : words) {
    // With d at 500, a word of 300..700 stays left as 300..500, and one of 600..900 goes right as
    // 100..400.
    if (word.start < d) {
      word.end = std::min(word.end, d);
      left.push_back(std::move(word));
    } else {
      word.start -= d;
      word.end -= d;
      right.push_back(std::move(word));
    }
  }
  if (!left.empty() && !right.empty()) return {std::move(left), std::move(right)};
  // The first loop worked on copies, so `words` is still whole. A single word of 0..1000 cut at
  // 400 becomes 0..400 on the left and 0..600 on the right; an empty list gives two empty sides.
  left.clear();
  right.clear();
  for (const CaptionWord& word : words) {
    CaptionWord l = word;
    l.start = std::min(l.start, d);
    l.end = std::min(l.end, d);
    left.push_back(std::move(l));
    CaptionWord r = word;
    r.start = 0;
    r.end = std::max<int64_t>(word.end - d, 0);
    right.push_back(std::move(r));
  }
  return {std::move(left), std::move(right)};
}

std::pair<CaptionLine, CaptionLine> splitCaptionLine(const CaptionLine& line, int64_t cutMs,
                                                     std::string newId) {
  const int64_t d = cutMs - line.start;
  auto [leftWords, rightWords] = splitCaptionWords(line.words, d);
  auto [leftTranslated, rightTranslated] = splitCaptionWords(line.translatedWords, d);
  CaptionLine first = line;
  first.end = cutMs;
  first.words = std::move(leftWords);
  first.translatedWords = std::move(leftTranslated);
  CaptionLine second = line;
  second.id = std::move(newId);
  second.start = cutMs;
  second.words = std::move(rightWords);
  second.translatedWords = std::move(rightTranslated);
  second.startOffset = 0;
  return {std::move(first), std::move(second)};
}

}  // namespace tandrel
