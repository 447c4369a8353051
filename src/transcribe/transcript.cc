/*
 * Maps transcript sources to and from their names through one shared table, and derives a copy
 * with other segments or the plain text from a transcript, which stays unchanged.
 */
#include "transcribe/transcript.h"

#include "core/enum_names.h"

namespace tandrel {
namespace {

constexpr EnumNames<TranscriptSource, 3> kSourceNames{{
    {TranscriptSource::sourceSubtitle, "sourceSubtitle"},
    {TranscriptSource::imported, "imported"},
    {TranscriptSource::whisper, "whisper"},
}};

}  // namespace

std::string_view nameOf(TranscriptSource source) { return enumName(kSourceNames, source); }

std::optional<TranscriptSource> transcriptSourceNamed(std::string_view name) {
  return enumNamed(kSourceNames, name);
}

Transcript Transcript::withSegments(SharedList<TranscriptSegment> next) const {
  return Transcript{source, language, std::move(next)};
}

std::string Transcript::plainText() const {
  std::string text;
  bool firstSegment = true;
  for (const TranscriptSegment& segment : segments) {
    // A flag, not a check for empty text, decides on the line feed, so an empty first segment
    // still keeps its line.
    if (!firstSegment) text += '\n';
    firstSegment = false;
    text += segment.text();
  }
  return text;
}

}  // namespace tandrel
