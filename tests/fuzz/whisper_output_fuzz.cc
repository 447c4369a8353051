#include "core/app_failure.h"
#include "fuzz_support.h"
#include "transcribe/transcript.h"
#include "transcribe/whisper_output.h"

// whisper-cli's output is read byte by byte: any input either fails as
// invalid output or gives a transcript that can be stored and read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  Transcript transcript;
  try {
    transcript = parseWhisperOutput(fuzz::inputText(data, size));
  } catch (const ProcessFailure&) {
    return 0;
  }
  fuzz::require(transcript.source == TranscriptSource::whisper, "whisper source");
  for (const auto& segment : transcript.segments) {
    for (const auto& word : segment.words) {
      fuzz::require(word.end >= word.start, "a word never ends before it starts");
    }
  }
  // Every text is valid UTF-8, so the stored document reads back equal.
  fuzz::require(Transcript::fromJsonText(transcript.toJsonText()) == transcript,
                "stored form reads back");
  return 0;
}
