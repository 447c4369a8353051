#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "captions/caption_enums.h"
#include "captions/caption_style.h"
#include "core/json_fwd.h"
#include "core/shared_list.h"

namespace tandrel {

// One word of a caption line; start and end are ms after the line's start.
struct CaptionWord {
  std::string text;
  int64_t start = 0;
  int64_t end = 0;
  // Times of the transcribed word in the source media (ms).
  std::optional<int64_t> sourceStart;
  std::optional<int64_t> sourceEnd;
  // Only in translated words: a source-language word standing in the
  // translated line because no translated segment covers it.
  bool untranslated = false;

  bool hasSourceTimes() const { return sourceStart && sourceEnd; }
  bool operator==(const CaptionWord&) const = default;
};

// One caption cue on the timeline.
struct CaptionLine {
  std::string id;
  std::string trackKey;  // caption lane; empty for the main lane
  int64_t start = 0;     // timeline ms
  int64_t end = 0;
  SharedList<CaptionWord> words;
  SharedList<CaptionWord> translatedWords;
  std::optional<std::string> assetId;
  std::optional<std::string> segmentId;
  // Offsets applied when the track is synced (ms).
  int64_t startOffset = 0;
  int64_t endOffset = 0;
  int64_t shift = 0;
  // The line's own look, in place of the track's.
  std::optional<CaptionStyle> style;
  std::optional<double> y;
  std::optional<double> x;
  std::optional<TextAnimation> animation;

  bool operator==(const CaptionLine&) const = default;
};

// [text, s, e], then both source times (possibly null) when the word has them
// or is untranslated, then 0 for an untranslated word.
Json toJson(const CaptionWord& word);
// Nothing for an element that is not [text, number, number, ...]; a source
// time that is neither a number nor null throws JsonReadError.
std::optional<CaptionWord> captionWordFromJson(const Json& json);

Json toJson(const CaptionLine& line);
// "id", "s" and "e" are required; a wrong type throws JsonReadError.
CaptionLine captionLineFromJson(const Json& json);

}  // namespace tandrel
