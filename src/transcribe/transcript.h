#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/shared_list.h"
#include "transcribe/transcript_segment.h"

namespace tandrel {

// Where a transcript came from; stored by value name.
enum class TranscriptSource { sourceSubtitle, imported, whisper };

std::string_view nameOf(TranscriptSource source);
// None for a name of no value (a transcript document naming one is unreadable).
std::optional<TranscriptSource> transcriptSourceNamed(std::string_view name);

// The timed speech of one media asset, times in ms of the asset's own clock.
// Producers emit segments, and words within them, in time order.
struct Transcript {
  TranscriptSource source = TranscriptSource::whisper;
  std::optional<std::string> language;
  SharedList<TranscriptSegment> segments;

  // Same source and language, the given segments.
  Transcript withSegments(SharedList<TranscriptSegment> next) const;
  // The segments' texts (words joined by single blanks) joined by line feeds.
  std::string plainText() const;

  bool operator==(const Transcript&) const = default;
};

}  // namespace tandrel
