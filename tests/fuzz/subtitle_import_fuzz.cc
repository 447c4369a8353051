#include <glib.h>

#include "core/app_failure.h"
#include "fuzz_support.h"
#include "transcribe/subtitle_import.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_export.h"

// A subtitle file is read as SRT and as WebVTT: any input either fails as a
// file without usable cues or gives words that never end before they start,
// a transcript that exports, and (for UTF-8 input, the only kind the import
// reads) one that can be stored and read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const auto text = fuzz::inputText(data, size);
  const bool utf8 = g_utf8_validate_len(text.data(), text.size(), nullptr);
  for (const char* name : {"in.srt", "in.vtt"}) {
    Transcript transcript;
    try {
      transcript = parseSubtitleFile(text, name);
    } catch (const ValidationFailure&) {
      continue;
    }
    fuzz::require(!transcript.segments.empty(), "a transcript has segments");
    for (const auto& segment : transcript.segments) {
      for (const auto& word : segment.words) {
        fuzz::require(word.end >= word.start, "a word never ends before it starts");
      }
    }
    for (const auto format :
         {TranscriptFormat::txt, TranscriptFormat::srt, TranscriptFormat::vtt}) {
      fuzz::require(!transcriptExportText(transcript, format).empty(), "export has text");
    }
    if (utf8) {
      fuzz::require(Transcript::fromJsonText(transcript.toJsonText()) == transcript,
                    "stored form reads back");
    }
  }
  return 0;
}
