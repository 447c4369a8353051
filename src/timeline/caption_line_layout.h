#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "captions/caption_line.h"
#include "captions/timed_word.h"

namespace tandrel {

struct TimelineLayout;

// A caption line on the timeline. A synced line that can follow its speech
// is placed where its words' source times play; any other line keeps its
// own times (at least 100 ms long).
struct CaptionLineLayout {
  CaptionLine line{};
  int64_t start = 0;
  int64_t end = 0;
  std::vector<TimedWord> words{};  // the placed words of `line.words`, in order
  // For each placed word, its position in `line.words`.
  std::vector<std::size_t> wordIndices{};
  std::vector<TimedWord> translated{};  // every word of `line.translatedWords`
  // The translated words that are not untranslated: the bilingual second
  // track's words.
  std::vector<TimedWord> secondary{};

  // The stored line with the laid-out times; words relative to the start.
  // With placedOnly, words that found no place are dropped, else kept
  // within the line.
  CaptionLine toLine(bool placedOnly = false) const;
  std::vector<std::string> wordTexts() const;
  std::vector<std::string> translatedTexts() const;
};

// The line has an asset and a word with source times.
bool captionLineCanSync(const CaptionLine& line);

// Where a line of its own times ends on screen: its end, but shown at least
// a minimum time.
int64_t captionLineShownEnd(const CaptionLine& line);

// None when the track is synced, the line can follow its speech, and none of
// its speech is on the timeline.
std::optional<CaptionLineLayout> layoutCaptionLine(const TimelineLayout& layout,
                                                   const CaptionLine& line, bool synced);

// The layouts of the lines that can be laid out, by start, then end.
std::vector<CaptionLineLayout> layoutCaptionLines(const TimelineLayout& layout,
                                                  const SharedList<CaptionLine>& lines,
                                                  bool synced);

// A line's start, end and shift offsets set so that, laid out synced in the
// layout, it keeps its present times. Unchanged when it cannot follow its
// speech or none of it is placed.
CaptionLine retimeCaptionLine(const TimelineLayout& layout, const CaptionLine& line);

// The words, or translated words, joined by single blanks.
std::string captionLineText(const CaptionLine& line);
std::string captionLineTranslatedText(const CaptionLine& line);

}  // namespace tandrel
