#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_fwd.h"
#include "core/source_range.h"
#include "timeline/reel_segment.h"

namespace tandrel {

struct Transcript;
class WordIndex;

// Content style of suggested reels; the record keeps the value's name, the
// prompt its label.
enum class ClipStyle { edukasi, lucu, motivasi, cerita, kontroversial };

std::string_view nameOf(ClipStyle style);
// A short Indonesian description, the same in every interface language.
std::string_view clipStyleLabel(ClipStyle style);

// An output language of AI requests: the value sent, the label shown (the
// same in every interface language).
struct AiLanguageChoice {
  std::string_view value;
  std::string_view label;
};
// "auto" (the transcript's language) first, then ten languages.
extern const std::vector<AiLanguageChoice> aiLanguageChoices;
// The label to show for a choice: "auto" in the current language, the
// languages by their own names.
std::string aiLanguageChoiceLabel(const AiLanguageChoice& choice);

struct ReelSuggestionRequest {
  int count = 3;
  // Wanted total length; 0 means free length.
  int targetSeconds = 45;
  // "auto" answers in the transcript's language.
  std::string language = "auto";
  ClipStyle style = ClipStyle::edukasi;
  std::string niche{};
  std::string instructions{};
};

struct ReelSuggestion {
  std::string title = "Reel";
  SourceRange hook{};
  std::vector<SourceRange> clips{};
  std::string reason{};
  int viralScore = 0;
  std::string hookText{};

  ReelSuggestion withRanges(std::vector<SourceRange> newClips, SourceRange newHook) const;
  // Every range moved onto word edges within the source; none when the hook
  // or every clip becomes too short.
  std::optional<ReelSuggestion> snapToWords(int64_t sourceLengthMs, const WordIndex& words) const;
  // The reel segments of the suggestion under new ids: the hook (labelled
  // with the hook text), then the clips in order; centred crops.
  std::vector<ReelSegment> toSegments(const std::string& assetId) const;
  bool operator==(const ReelSuggestion&) const = default;
};

struct ReelSuggestionBatch {
  std::vector<ReelSuggestion> suggestions;
  double costUsd = 0;
};

// The system instruction of every suggestion request.
extern const char* const kReelSelectionSystemInstruction;

// "[start-end] words" lines (seconds with two decimals) of the segments that
// end after fromMs and, with toMs, start before it.
std::string toPromptLines(const Transcript& transcript, int64_t fromMs = 0,
                          std::optional<int64_t> toMs = std::nullopt);
std::string outputLanguageClause(const std::string& language);
std::string buildReelSelectionPrompt(const ReelSuggestionRequest& request,
                                     const std::string& transcriptLines, int count);
Json reelSuggestionSchema();
// {"start", "end"} seconds to milliseconds; none unless both are finite
// numbers within range.
std::optional<SourceRange> parseSecondsRange(const Json& value);
// Unusable entries are skipped; a field of the wrong JSON type throws
// GeminiFailure with the invalid-answer message.
std::vector<ReelSuggestion> parseReelSuggestions(const Json& answer);

// One request window per 25 minutes of source, overlapping by 30 s.
std::vector<std::pair<int64_t, int64_t>> transcriptChunkWindows(int64_t lengthMs);
// Highest score first, at most max, without hooks that mostly overlap a
// kept one.
std::vector<ReelSuggestion> selectDistinctSuggestions(
    const std::vector<ReelSuggestion>& suggestions, size_t max);

}  // namespace tandrel
