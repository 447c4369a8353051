#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_fwd.h"
#include "core/shared_list.h"

namespace tandrel {

// One transcribed word; times in milliseconds of the source media.
struct TranscriptWord {
  int64_t start = 0;
  int64_t end = 0;
  std::string text;
  std::optional<double> confidence;

  bool operator==(const TranscriptWord&) const = default;
};

// One timed stretch of speech with its words.
struct TranscriptSegment {
  int64_t start = 0;
  int64_t end = 0;
  SharedList<TranscriptWord> words;

  // The words' texts joined by single blanks.
  std::string text() const;

  bool operator==(const TranscriptSegment&) const = default;
};

// {"s", "e", "t", "c" only when set}.
Json toJson(const TranscriptWord& word);
// {"s", "e", "w"}.
Json toJson(const TranscriptSegment& segment);
// "s", "e" (numbers, truncated) and "t" are required, "c" optional; a missing
// key or another type throws JsonReadError.
TranscriptWord transcriptWordFromJson(const Json& json);
// "s", "e" and the list "w" of word objects are required.
TranscriptSegment transcriptSegmentFromJson(const Json& json);

}  // namespace tandrel
