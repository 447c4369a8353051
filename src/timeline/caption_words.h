#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "captions/caption_cue.h"
#include "captions/caption_line.h"
#include "captions/timed_word.h"
#include "transcribe/transcript_segment.h"

namespace tandrel {

struct CaptionTrack;
struct CaptionTranslation;
struct Reel;
struct ReelComposition;
struct Transcript;
struct TimelineLayout;

using TranscriptsByAsset = std::map<std::string, std::shared_ptr<const Transcript>>;

// Words shorter than this are lengthened towards the next word.
inline constexpr int64_t kMinWordMs = 120;
// A placed word shorter than this is not shown.
inline constexpr int64_t kMinPlacedWordMs = 30;

// The part of the timeline placement i owns for captions: half of each
// transition overlap goes to either side (integer halves).
std::pair<int64_t, int64_t> segmentVisibleWindow(const TimelineLayout& layout, std::size_t i);

// A source span mapped into placement i and limited to its window; none when
// less than 30 ms remain.
std::optional<std::pair<int64_t, int64_t>> placeSourceSpan(const TimelineLayout& layout,
                                                           std::size_t i, int64_t sourceStart,
                                                           int64_t sourceEnd);

// All words of the transcript in order; a word under 120 ms ends at
// max(start + 120, min(next word's start, start + 600)).
std::vector<TranscriptWord> normalizeWordDurations(const Transcript& transcript);

// The visible transcript words of every placement, placement after placement
// (speech used twice is placed twice). Source times are the lengthened ones.
std::vector<TimedWord> mapTranscriptWordsToTimeline(const TimelineLayout& layout,
                                                    const TranscriptsByAsset& transcripts);

// Groups of at most n words (one word each for n <= 0) from one placement,
// broken at gaps over 700 ms and after sentence ends. Only words are set.
std::vector<CaptionCue> buildCuesFromWords(const std::vector<TimedWord>& words, int wordsPerLine);

// The lines of the whole timeline ("cap1", "cap2", ...), translation attached.
std::vector<CaptionLine> buildCaptionLines(const TimelineLayout& layout, const CaptionTrack& track,
                                           const TranscriptsByAsset& transcripts);

// The lines with the translated words that fall within 1500 ms of their
// speech; without a translation every line loses its translated words.
std::vector<CaptionLine> attachTranslation(std::vector<CaptionLine> lines,
                                           const std::optional<CaptionTranslation>& translation);

// The source span of the line's words with source times; none without an
// asset or such words.
std::optional<std::pair<int64_t, int64_t>> captionLineSourceRange(const CaptionLine& line);

// The composition with the lines of an enabled track that has none filled
// in; otherwise unchanged.
ReelComposition ensureCaptionLines(const Reel& reel, const ReelComposition& composition,
                                   const TranscriptsByAsset& transcripts);

// The transcript of a video rendered from the main sequence: its placed
// words in segments of up to 12 words; none when no word is placed.
std::optional<Transcript> transcriptFromCaptionWords(const Reel& reel,
                                                     const ReelComposition& composition,
                                                     const TranscriptsByAsset& transcripts);

}  // namespace tandrel
