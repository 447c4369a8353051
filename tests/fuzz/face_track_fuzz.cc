#include <string_view>

#include "fuzz_support.h"
#include "fx/face_track.h"

// The face tracker's output: refused only with the reader's format error;
// an accepted document writes and reads back to an equal record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const std::string_view text = fuzz::inputText(data, size);
  try {
    const FaceTrackData track = parseFaceTrackerOutput(text);
    const FaceTrackData again = parseFaceTrackerOutput(track.toJson().dump());
    fuzz::require(again == track, "the written track reads back equal");
    const FaceTrackData part = track.slice(track.startMs, track.endMs);
    fuzz::require(part.samples.size() <= track.samples.size(),
                  "a slice keeps at most every sample");
  } catch (const FaceTrackFormatError&) {
  }
  return 0;
}
