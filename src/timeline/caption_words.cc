/*
 * Builds caption lines from transcripts and fits translations to them. Words go from source time
 * to timeline time through normalizeWordDurations and placeSourceSpan, are grouped into cues, and
 * each cue becomes a line whose words are timed from the line's start. Words keep their source
 * times beside these, and attachTranslation uses them to match translated words to lines of the
 * same asset. The same placing and grouping also gives the transcript of a rendered sequence,
 * where timeline times become the transcript's own times.
 */
#include "timeline/caption_words.h"

#include <algorithm>
#include <limits>

#include "captions/caption_track.h"
#include "timeline/reel_composition.h"
#include "timeline/time_math.h"
#include "timeline/timeline_layout.h"
#include "transcribe/transcript.h"

namespace tandrel {
namespace {

constexpr int64_t kMaxStretchMs = 600;
constexpr int64_t kLineGapMs = 700;
constexpr int64_t kTranslationReachMs = 1500;
constexpr int kMergedTranscriptWords = 12;

bool endsSentence(std::string_view text) {
  if (text.empty()) return false;
  const char last = text.back();
  // The ellipsis takes several bytes in UTF-8, so the single byte in last cannot match it.
  return last == '.' || last == '!' || last == '?' || text.ends_with("\u2026");
}

}  // namespace

std::pair<int64_t, int64_t> segmentVisibleWindow(const TimelineLayout& layout, std::size_t i) {
  const PlacedSegment& p = layout.placements[i];
  const int64_t nextOverlap =
      i + 1 < layout.placements.size() ? layout.placements[i + 1].overlapMs : 0;
  // A placement at 5000 lasting 4000 with an overlap of 1000, followed by one with an overlap of
  // 500, owns 5500 to 8750.
  return {p.startMs + p.overlapMs / 2, p.startMs + p.durationMs - nextOverlap / 2};
}

std::optional<std::pair<int64_t, int64_t>> placeSourceSpan(const TimelineLayout& layout,
                                                           std::size_t i, int64_t sourceStart,
                                                           int64_t sourceEnd) {
  const PlacedSegment& p = layout.placements[i];
  const int64_t a = p.sourceToTimeline(sourceStart);
  const int64_t b = p.sourceToTimeline(sourceEnd);
  const auto [windowStart, windowEnd] = segmentVisibleWindow(layout, i);
  // A reversed segment maps the span backwards.
  const int64_t start = std::max(std::min(a, b), windowStart);
  const int64_t end = std::min(std::max(a, b), windowEnd);
  // A span outside the window has its end before its start, so this test drops it too. With a
  // window ending at 8750, a word at 8730 to 9000 has 20 ms left and is dropped.
  if (end - start < kMinPlacedWordMs) return std::nullopt;
  return std::pair{start, end};
}

std::vector<TranscriptWord> normalizeWordDurations(const Transcript& transcript) {
  std::vector<TranscriptWord> words;
  for (const TranscriptSegment& segment : transcript.segments) {
    words.insert(words.end(), segment.words.begin(), segment.words.end());
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    TranscriptWord& w = words[i];
    if (w.end - w.start >= kMinWordMs) continue;
    const int64_t next = i + 1 < words.size() ? words[i + 1].start : w.end;
    // A word at 1000 to 1050 ends at 1400 if the next starts there, at 1600 if the next starts at
    // 2000, and at 1120 if the next starts at 1080, so it can overlap the next. A short last word
    // gets just the 120 ms minimum.
    w.end = std::max(w.start + kMinWordMs, std::min(next, w.start + kMaxStretchMs));
  }
  return words;
}

std::vector<TimedWord> mapTranscriptWordsToTimeline(const TimelineLayout& layout,
                                                    const TranscriptsByAsset& transcripts) {
  std::vector<TimedWord> placed;
  // Keyed by transcript, so an asset used in several segments has its words lengthened once.
  std::map<const Transcript*, std::vector<TranscriptWord>> normalized;
  for (std::size_t i = 0; i < layout.placements.size(); ++i) {
    const ReelSegment& segment = layout.placements[i].segment;
    const auto found = transcripts.find(segment.assetId);
    if (found == transcripts.end() || !found->second) continue;
    const Transcript& transcript = *found->second;
    auto [entry, fresh] = normalized.try_emplace(&transcript);
    if (fresh) entry->second = normalizeWordDurations(transcript);
    const std::vector<TranscriptWord>& lengthened = entry->second;
    std::size_t k = 0;
    for (const TranscriptSegment& ts : transcript.segments) {
      for (const TranscriptWord& word : ts.words) {
        // lengthened has one entry for each word in the same order, so k must advance before any
        // continue, for skipped words too.
        const TranscriptWord& w = lengthened[k++];
        // The original times decide whether the segment uses the word, so lengthening alone cannot
        // bring in a word that ended before the cut.
        if (word.end <= segment.startMs || word.start >= segment.endMs) continue;
        const auto spot = placeSourceSpan(layout, i, w.start, w.end);
        if (!spot) continue;
        placed.push_back({spot->first, spot->second, w.text, i, w.start, w.end});
      }
    }
  }
  return placed;
}

std::vector<CaptionCue> buildCuesFromWords(const std::vector<TimedWord>& words, int wordsPerLine) {
  std::vector<CaptionCue> groups;
  for (const TimedWord& word : words) {
    if (!groups.empty()) {
      const std::vector<TimedWord>& open = groups.back().words;
      const TimedWord& last = open.back();
      // open holds at least one word, so a limit of 0 or less never lets a second one in. A gap of
      // exactly 700 ms still joins.
      if (int(open.size()) < wordsPerLine && word.segmentIndex == last.segmentIndex &&
          word.start - last.end <= kLineGapMs && !endsSentence(last.text)) {
        groups.back().words.push_back(word);
        continue;
      }
    }
    groups.push_back(CaptionCue{.words = {word}});
  }
  return groups;
}

std::vector<CaptionLine> buildCaptionLines(const TimelineLayout& layout, const CaptionTrack& track,
                                           const TranscriptsByAsset& transcripts) {
  const auto groups =
      buildCuesFromWords(mapTranscriptWordsToTimeline(layout, transcripts), track.wordsPerLine);
  std::vector<CaptionLine> lines;
  lines.reserve(groups.size());
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const std::vector<TimedWord>& words = groups[k].words;
    const int64_t lastEnd = words.back().end;
    CaptionLine line;
    line.id = "cap" + std::to_string(k + 1);
    line.start = words.front().start;
    line.end = lastEnd;
    if (k + 1 < groups.size()) {
      const int64_t nextStart = groups[k + 1].words.front().start;
      // A short gap is closed so that the line stays up until the next one begins; endOffset below
      // records how far the end then lies past the last word.
      if (nextStart - lastEnd < kCueBridgeMs) line.end = nextStart;
    }
    std::vector<CaptionWord> lineWords;
    lineWords.reserve(words.size());
    for (const TimedWord& w : words) {
      lineWords.push_back(
          {w.text, w.start - line.start, w.end - line.start, w.sourceStart, w.sourceEnd, false});
    }
    line.words = std::move(lineWords);
    // buildCuesFromWords never mixes placements, so the first word's segment holds for the whole
    // line.
    const ReelSegment& segment = layout.placements[words.front().segmentIndex].segment;
    line.assetId = segment.assetId;
    line.segmentId = segment.id;
    line.endOffset = line.end - lastEnd;
    lines.push_back(std::move(line));
  }
  return attachTranslation(std::move(lines), track.translation);
}

std::optional<std::pair<int64_t, int64_t>> captionLineSourceRange(const CaptionLine& line) {
  if (!line.assetId) return std::nullopt;
  std::optional<std::pair<int64_t, int64_t>> range;
  for (const CaptionWord& w : line.words) {
    if (!w.hasSourceTimes()) continue;
    if (!range) {
      range = std::pair{*w.sourceStart, *w.sourceEnd};
    } else {
      range->first = std::min(range->first, *w.sourceStart);
      range->second = std::max(range->second, *w.sourceEnd);
    }
  }
  return range;
}

std::vector<CaptionLine> attachTranslation(std::vector<CaptionLine> lines,
                                           const std::optional<CaptionTranslation>& translation) {
  if (!translation) {
    for (CaptionLine& line : lines) line.translatedWords = {};
    return lines;
  }
  std::vector<std::optional<std::pair<int64_t, int64_t>>> ranges;
  ranges.reserve(lines.size());
  for (const CaptionLine& line : lines) ranges.push_back(captionLineSourceRange(line));

  std::vector<std::vector<TranscriptWord>> received(lines.size());
  for (const auto& [assetId, segments] : translation->segments) {
    for (const TranscriptSegment& segment : segments) {
      for (const TranscriptWord& word : segment.words) {
        const int64_t mid = (word.start + word.end) / 2;
        int64_t best = std::numeric_limits<int64_t>::max();
        std::vector<std::size_t> nearest;
        for (std::size_t i = 0; i < lines.size(); ++i) {
          if (!ranges[i] || lines[i].assetId != assetId) continue;
          const auto [lo, hi] = *ranges[i];
          // A midpoint inside the range counts as distance 0, so a line that contains it wins over
          // one that is only close.
          const int64_t distance = mid < lo ? lo - mid : mid > hi ? mid - hi : 0;
          if (distance < best) {
            best = distance;
            nearest.clear();
          }
          // Ties keep all the nearest lines: speech used twice on the timeline can have two lines
          // with the same source range, and both get the translated word.
          if (distance == best) nearest.push_back(i);
        }
        // best stays at its maximum when no line with a source range has this asset, so such words
        // are dropped here too.
        if (best > kTranslationReachMs) continue;
        for (std::size_t i : nearest) received[i].push_back(word);
      }
    }
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    CaptionLine& line = lines[i];
    if (received[i].empty()) {
      line.translatedWords = {};
      continue;
    }
    // A line that received words has a source range, so it has an asset and at least one word with
    // source times. That is why first, last and assetId are read below without a check.
    const CaptionWord* first = nullptr;
    const CaptionWord* last = nullptr;
    for (const CaptionWord& w : line.words) {
      if (!w.hasSourceTimes()) continue;
      if (!first) first = &w;
      last = &w;
    }
    const int64_t sourceSpan = *last->sourceEnd - *first->sourceStart;
    // Line time is derived from the line's own words, so changed speed is followed: source 10000
    // to 12000 shown over 0 to 1000 gives 0.5, and a translated word at 11000 starts at 500.
    const double scale =
        sourceSpan < 1 ? 1.0 : double(last->end - first->start) / double(sourceSpan);
    const int64_t length = line.end - line.start;
    const auto toLine = [&](int64_t sourceMs) {
      return roundMs(double(sourceMs - *first->sourceStart) * scale + double(first->start));
    };
    std::vector<TranscriptWord> sorted = received[i];
    // Source order matters after the clamping below: words pushed to the same start keep this
    // order in the later stable sort.
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const TranscriptWord& a, const TranscriptWord& b) { return a.start < b.start; });
    std::vector<CaptionWord> translated;
    for (const TranscriptWord& word : sorted) {
      const int64_t start = clampTo<int64_t>(toLine(word.start), 0, length);
      const int64_t end = std::max(start, clampTo<int64_t>(toLine(word.end), 0, length));
      translated.push_back({word.text, start, end, word.start, word.end, false});
    }
    const auto* assetSegments = translation->segments.find(*line.assetId);
    // Speech that no translated segment overlaps is filled with its own word, marked untranslated.
    // A segment that only touches the word's start or end does not cover it.
    for (const CaptionWord& w : line.words) {
      if (!w.hasSourceTimes()) continue;
      bool covered = false;
      if (assetSegments) {
        for (const TranscriptSegment& s : *assetSegments) {
          if (s.start < *w.sourceEnd && s.end > *w.sourceStart) {
            covered = true;
            break;
          }
        }
      }
      if (covered) continue;
      CaptionWord standIn = w;
      standIn.untranslated = true;
      translated.push_back(std::move(standIn));
    }
    std::stable_sort(translated.begin(), translated.end(),
                     [](const CaptionWord& a, const CaptionWord& b) { return a.start < b.start; });
    line.translatedWords = std::move(translated);
  }
  return lines;
}

ReelComposition ensureCaptionLines(const Reel& reel, const ReelComposition& composition,
                                   const TranscriptsByAsset& transcripts) {
  const CaptionTrack& track = composition.captions;
  // The test is whether a list exists, not whether it has lines, so an empty list is not rebuilt.
  // Without transcripts the list stays unset, and a later call can still build it.
  if (!track.enabled || track.lines || transcripts.empty()) return composition;
  const TimelineLayout layout = TimelineLayout::compute(reel, composition);
  ReelComposition next = composition;
  next.captions.lines = SharedList<CaptionLine>(buildCaptionLines(layout, track, transcripts));
  return next;
}

std::optional<Transcript> transcriptFromCaptionWords(const Reel& reel,
                                                     const ReelComposition& composition,
                                                     const TranscriptsByAsset& transcripts) {
  const TimelineLayout layout = TimelineLayout::compute(reel, composition);
  const auto words = mapTranscriptWordsToTimeline(layout, transcripts);
  if (words.empty()) return std::nullopt;
  std::vector<TranscriptSegment> segments;
  // The group size is fixed here and does not follow the track's wordsPerLine, so that setting
  // leaves the transcript's segments as they are.
  for (const CaptionCue& cue : buildCuesFromWords(words, kMergedTranscriptWords)) {
    std::vector<TranscriptWord> segmentWords;
    for (const TimedWord& w : cue.words) segmentWords.push_back({w.start, w.end, w.text, {}});
    segments.push_back({cueStart(cue), cueEnd(cue), std::move(segmentWords)});
  }
  return Transcript{TranscriptSource::imported, std::nullopt, std::move(segments)};
}

}  // namespace tandrel
