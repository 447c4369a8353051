#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_list.h"
#include "core/source_range.h"
#include "transcribe/transcript_segment.h"

namespace tandrel {

// Where a transcript came from; stored by value name.
enum class TranscriptSource { sourceSubtitle, imported, whisper };

std::string_view transcriptSourceName(TranscriptSource source);
// None for a name that matches no value (there is no fallback).
std::optional<TranscriptSource> transcriptSourceWithName(std::string_view name);

// The timed speech of one media asset. An immutable value: every change
// gives a new one. Segments and their words are expected in time order.
struct Transcript {
  TranscriptSource source = TranscriptSource::whisper;
  std::optional<std::string> language;
  SharedList<TranscriptSegment> segments;

  // The stored document, version 2: compact JSON with "v", "source", "lang"
  // (only with a language) and "segments".
  std::string toJsonText() const;
  // Reads exactly the shape toJsonText writes ("v" and unknown keys are
  // ignored); anything else throws JsonReadError, with no partial result.
  static Transcript fromJsonText(std::string_view text);

  Transcript withSegments(SharedList<TranscriptSegment> newSegments) const;
  // The segment at index takes the text (TranscriptSegment::withText).
  Transcript replaceSegmentText(std::size_t index, std::string_view text) const;
  // The segments' texts, one per line, without a final line feed.
  std::string plainText() const;
  // The spans of the filler sounds ("eh", "hmm", "um", ...), matched after
  // lower-casing and dropping every character that is not a letter.
  std::vector<SourceRange> fillerWordRanges() const;

  bool operator==(const Transcript&) const = default;
};

}  // namespace tandrel
