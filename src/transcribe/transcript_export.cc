/*
 * Renders a whole transcript in memory as the text of one export file. The SRT and WebVTT branches
 * share a lambda for the time line of a cue, so that line differs between them only in the
 * separator passed in. Nothing is written to disk here; TranscriptionService::exportTranscript
 * does that with the returned string.
 */
#include "transcribe/transcript_export.h"

#include "transcribe/srt_timestamp.h"
#include "transcribe/transcript.h"

namespace tandrel {

std::string_view transcriptFormatExtension(TranscriptFormat format) {
  switch (format) {
    case TranscriptFormat::txt:
      return "txt";
    case TranscriptFormat::srt:
      return "srt";
    case TranscriptFormat::vtt:
      return "vtt";
  }
  // Reached only by a value outside the enumerators, which would otherwise run off the end of the
  // function.
  return "txt";
}

std::string transcriptExportText(const Transcript& transcript, TranscriptFormat format) {
  std::string text;
  const auto timeRange = [&text](const TranscriptSegment& segment, std::string_view separator) {
    text += formatSrtTimestamp(segment.start, separator);
    text += " --> ";
    text += formatSrtTimestamp(segment.end, separator);
    text += '\n';
  };
  switch (format) {
    case TranscriptFormat::txt:
      for (const auto& segment : transcript.segments) {
        text += segment.text();
        text += '\n';
      }
      // Without segments the loop adds nothing, so this makes the file one blank line instead of
      // zero bytes.
      if (transcript.segments.empty()) text = "\n";
      break;
    case TranscriptFormat::srt: {
      // Raised before it is written, so the first block is number 1.
      std::size_t number = 0;
      for (const auto& segment : transcript.segments) {
        text += std::to_string(++number);
        text += '\n';
        timeRange(segment, ",");
        text += segment.text();
        text += "\n\n";
      }
      break;
    }
    case TranscriptFormat::vtt:
      // The header stands even when there are no segments.
      text = "WEBVTT\n\n";
      for (const auto& segment : transcript.segments) {
        timeRange(segment, ".");
        text += segment.text();
        text += "\n\n";
      }
      break;
  }
  return text;
}

}  // namespace tandrel
