/*
 * Feeds fuzzer bytes as text to the shared document check, with the JSON reader and writer of
 * caption tracks.
 */
#include "captions/caption_track.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  fuzz::checkDocumentReader(
      fuzz::inputText(data, size), [](const CaptionTrack& t) { return toJson(t); },
      [](const Json& json) { return captionTrackFromJson(json); });
  return 0;
}
