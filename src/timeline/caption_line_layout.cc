/*
 * Turns stored caption lines into lines placed on the timeline, and back. A synced line gets its
 * times from where its words' source spans play in the layout, adjusted by the line's own offsets;
 * other lines keep their stored times. Retiming runs the same word placement and derives the
 * offsets that the synced layout later adds back, so the two calculations have to stay inverse to
 * each other. The list version lays out line by line, drops those without a place and sorts the
 * rest.
 */
#include "timeline/caption_line_layout.h"

#include <algorithm>

#include "timeline/caption_words.h"
#include "timeline/time_math.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

constexpr int64_t kMinLineMs = 100;
// When a line passes to another placement, the next word may start from 50 ms before to 1000 ms
// after the previous word's end. After an end of 2000, starts from 1950 to 3000 are accepted.
constexpr int64_t kEarlyToleranceMs = 50;
constexpr int64_t kFollowWithinMs = 1000;

// `index` is the word's position in the line, `segmentIndex` that of its placement in the layout;
// the times are timeline times.
struct PlacedWord {
  std::size_t index;
  int64_t start;
  int64_t end;
  std::size_t segmentIndex;
};

// Both source times are dereferenced, so callers check hasSourceTimes first. Touching spans do not
// overlap: a word ending at 1200 misses a segment that starts at 1200.
bool overlapsSource(const PlacedSegment& p, const CaptionLine& line, const CaptionWord& word) {
  // The times first: comparing them is cheaper than comparing the ids.
  return line.assetId && *word.sourceStart < p.segment.endMs &&
         p.segment.startMs < *word.sourceEnd && p.segment.assetId == *line.assetId;
}

std::optional<std::pair<int64_t, int64_t>> placeIn(const TimelineLayout& layout, std::size_t i,
                                                   const CaptionWord& word) {
  return placeSourceSpan(layout, i, *word.sourceStart, *word.sourceEnd);
}

// The line's words placed where their speech plays, following one use of the
// source from word to word.
std::vector<PlacedWord> placeLineWords(const TimelineLayout& layout, const CaptionLine& line) {
  std::vector<PlacedWord> placed;
  // Set together with `lastEnd` once a word is placed, so a set `current` is what makes reading
  // `*lastEnd` valid.
  std::optional<std::size_t> current;
  std::optional<int64_t> lastEnd;
  const auto& placements = layout.placements;
  for (std::size_t w = 0; w < line.words.size(); ++w) {
    const CaptionWord& word = line.words[w];
    if (!word.hasSourceTimes()) continue;
    std::optional<std::pair<int64_t, int64_t>> spot;
    std::optional<std::size_t> where;
    // Staying in the same placement has no time window; the window applies when another placement
    // is tried.
    if (current && overlapsSource(placements[*current], line, word)) {
      spot = placeIn(layout, *current, word);
      if (spot) where = current;
    }
    // Else the first placement that takes the word: before any word is
    // placed, the line's own segment is tried before all the others.
    const auto takes = [&](std::size_t i) {
      // The current placement has already failed for this word when this runs, so it is passed
      // over.
      if (i == current || !overlapsSource(placements[i], line, word)) return false;
      const auto candidate = placeIn(layout, i, word);
      if (!candidate) return false;
      if (current && (candidate->first < *lastEnd - kEarlyToleranceMs ||
                      candidate->first > *lastEnd + kFollowWithinMs)) {
        return false;
      }
      spot = candidate;
      where = i;
      return true;
    };
    if (!spot && !current && line.segmentId) {
      for (std::size_t i = 0; i < placements.size(); ++i) {
        if (placements[i].segment.id == *line.segmentId && takes(i)) break;
      }
    }
    if (!spot) {
      for (std::size_t i = 0; i < placements.size(); ++i) {
        if (takes(i)) break;
      }
    }
    // A word without a place leaves `current` and `lastEnd` alone, so the next one is still
    // measured from the last word that was placed.
    if (!spot) continue;
    placed.push_back({w, spot->first, spot->second, *where});
    current = where;
    lastEnd = spot->second;
  }
  return placed;
}

// The earliest placed start and the latest placed end.
std::pair<int64_t, int64_t> placedSpan(const std::vector<PlacedWord>& placed) {
  // The list must not be empty. Every word is scanned because one may start slightly before the
  // end of its predecessor, so list order does not prove which comes first or last.
  int64_t first = placed.front().start;
  int64_t last = placed.front().end;
  for (const PlacedWord& p : placed) {
    first = std::min(first, p.start);
    last = std::max(last, p.end);
  }
  return {first, last};
}

template <class Words>
std::string joined(const Words& words) {
  std::string text;
  for (const auto& word : words) {
    if (!text.empty()) text += ' ';
    text += word.text;
  }
  return text;
}

}  // namespace

bool captionLineCanSync(const CaptionLine& line) {
  return line.assetId && std::any_of(line.words.begin(), line.words.end(),
                                     [](const CaptionWord& w) { return w.hasSourceTimes(); });
}

// A line of 1000..1030 is shown until 1100. Moving cues in place recognises a line's cue by this
// same end, so the layout of unsynced lines has to keep using it.
int64_t captionLineShownEnd(const CaptionLine& line) {
  return std::max(line.end, line.start + kMinLineMs);
}

std::optional<CaptionLineLayout> layoutCaptionLine(const TimelineLayout& layout,
                                                   const CaptionLine& line, bool synced) {
  CaptionLineLayout result{.line = line};
  if (synced && captionLineCanSync(line)) {
    const auto placed = placeLineWords(layout, line);
    if (placed.empty()) return std::nullopt;
    const auto [first, last] = placedSpan(placed);
    // The offsets are added to the span of the placed speech: speech at 5000..7000 with offsets
    // -200 and 300 gives a line of 4800..7300. The start is limited first, since the minimum
    // length is counted from it.
    result.start = std::max<int64_t>(0, line.startOffset + first);
    result.end = std::max(result.start + kMinLineMs, line.endOffset + last);
    result.words.reserve(placed.size());
    result.wordIndices.reserve(placed.size());
    for (const PlacedWord& p : placed) {
      const CaptionWord& w = line.words[p.index];
      // The shift moves the words inside the line without moving its edges. Limiting the end from
      // the word's own limited start keeps a word from ending before it begins.
      const int64_t start = clampTo(p.start + line.shift, result.start, result.end);
      result.words.push_back({start, clampTo(p.end + line.shift, start, result.end), w.text,
                              p.segmentIndex, w.sourceStart, w.sourceEnd});
      result.wordIndices.push_back(p.index);
    }
  } else {
    result.start = line.start;
    result.end = captionLineShownEnd(line);
    result.words.reserve(line.words.size());
    result.wordIndices.reserve(line.words.size());
    // Word times here are relative to the line's start. No placement is looked up, so the segment
    // index is just 0.
    for (std::size_t i = 0; i < line.words.size(); ++i) {
      const CaptionWord& w = line.words[i];
      const int64_t start = clampTo(line.start + w.start, result.start, result.end);
      result.words.push_back({start, clampTo(line.start + w.end, start, result.end), w.text, 0,
                              w.sourceStart, w.sourceEnd});
      result.wordIndices.push_back(i);
    }
  }
  // Translated words are stretched with the line: one stored as 2000 ms and laid out as 3000 ms
  // has factor 1.5, so a word at 400..800 lands 600..1200 after the start. A stored length below 1
  // ms uses factor 1, which avoids dividing by zero.
  const int64_t stored = line.end - line.start;
  const double factor = stored < 1 ? 1.0 : double(result.end - result.start) / double(stored);
  for (std::size_t i = 0; i < line.translatedWords.size(); ++i) {
    const CaptionWord& w = line.translatedWords[i];
    const int64_t start =
        clampTo(result.start + roundMs(double(w.start) * factor), result.start, result.end);
    const int64_t end = clampTo(result.start + roundMs(double(w.end) * factor), start, result.end);
    result.translated.push_back({start, end, w.text, 0, w.sourceStart, w.sourceEnd});
    if (!w.untranslated) result.secondary.push_back(result.translated.back());
  }
  return result;
}

CaptionLine CaptionLineLayout::toLine(bool placedOnly) const {
  CaptionLine out = line;
  out.start = start;
  out.end = end;
  const int64_t length = end - start;
  std::vector<CaptionWord> words;
  for (std::size_t i = 0; i < line.words.size(); ++i) {
    CaptionWord word = line.words[i];
    // `wordIndices` runs parallel to the laid-out words, so a position found in it also selects
    // the timed word.
    const auto at = std::find(wordIndices.begin(), wordIndices.end(), i);
    if (at != wordIndices.end()) {
      const TimedWord* placed = &this->words[std::size_t(at - wordIndices.begin())];
      word.start = placed->start - start;
      word.end = placed->end - start;
      word.untranslated = false;
    } else if (placedOnly) {
      continue;
    } else {
      // Without a place, a word keeps its relative times, cut to the new length: in a line of 1500
      // ms, 1400..1900 becomes 1400..1500.
      word.start = clampTo<int64_t>(word.start, 0, length);
      word.end = clampTo<int64_t>(word.end, word.start, length);
    }
    words.push_back(std::move(word));
  }
  out.words = std::move(words);
  std::vector<CaptionWord> translatedWords;
  for (std::size_t i = 0; i < translated.size(); ++i) {
    const TimedWord& t = translated[i];
    // The layout holds one entry for each translated word, untranslated ones included, so the same
    // index fits both lists. Filtering `translated` would pair times with the wrong words.
    CaptionWord word = line.translatedWords[i];
    word.start = t.start - start;
    word.end = t.end - start;
    translatedWords.push_back(std::move(word));
  }
  out.translatedWords = std::move(translatedWords);
  return out;
}

std::vector<std::string> CaptionLineLayout::wordTexts() const {
  std::vector<std::string> texts;
  for (const TimedWord& w : words) texts.push_back(w.text);
  return texts;
}

std::vector<std::string> CaptionLineLayout::translatedTexts() const {
  std::vector<std::string> texts;
  for (const TimedWord& w : translated) texts.push_back(w.text);
  return texts;
}

std::vector<CaptionLineLayout> layoutCaptionLines(const TimelineLayout& layout,
                                                  const SharedList<CaptionLine>& lines,
                                                  bool synced) {
  std::vector<CaptionLineLayout> laidOut;
  laidOut.reserve(lines.size());
  for (const CaptionLine& line : lines) {
    // Lines without a layout are left out, so positions in the result need not match those in
    // `lines`.
    if (auto one = layoutCaptionLine(layout, line, synced)) laidOut.push_back(std::move(*one));
  }
  // The order is sorted by position, and each layout moved once.
  std::vector<std::size_t> order(laidOut.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so lines with equal start and end keep their stored order, which the in-place moving
  // of cues also counts on.
  std::stable_sort(order.begin(), order.end(), [&laidOut](std::size_t a, std::size_t b) {
    const CaptionLineLayout& x = laidOut[a];
    const CaptionLineLayout& y = laidOut[b];
    return x.start != y.start ? x.start < y.start : x.end < y.end;
  });
  std::vector<CaptionLineLayout> layouts;
  layouts.reserve(order.size());
  for (std::size_t i : order) layouts.push_back(std::move(laidOut[i]));
  return layouts;
}

CaptionLine retimeCaptionLine(const TimelineLayout& layout, const CaptionLine& line) {
  if (!captionLineCanSync(line)) return line;
  const auto placed = placeLineWords(layout, line);
  if (placed.empty()) return line;
  const auto [first, last] = placedSpan(placed);
  CaptionLine out = line;
  // The reverse of the synced layout: a line of 4800..7300 over speech at 5000..7000 gets offsets
  // -200 and 300.
  out.startOffset = line.start - first;
  out.endOffset = line.end - last;
  // One shift serves the whole line and is taken from its first placed word. With the line at
  // 4800, the word 250 into it and its speech at 5000, the shift is 50, and the word is laid out
  // at 5050 again.
  out.shift = (line.start + line.words[placed.front().index].start) - placed.front().start;
  return out;
}

std::string captionLineText(const CaptionLine& line) { return joined(line.words); }

std::string captionLineTranslatedText(const CaptionLine& line) {
  return joined(line.translatedWords);
}

}  // namespace tandrel
