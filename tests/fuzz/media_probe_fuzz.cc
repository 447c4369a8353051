#include <cmath>

#include "core/app_failure.h"
#include "core/media_probe.h"
#include "fuzz_support.h"

// ffprobe's JSON is read without a writer to compare with: any input either
// fails as unreadable output or gives a probe within its documented ranges.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  MediaProbe probe;
  try {
    probe = parseMediaProbe(fuzz::inputText(data, size));
  } catch (const ProcessFailure&) {
    return 0;
  }
  fuzz::require(probe.rotation >= 0 && probe.rotation < 360, "rotation in 0..359");
  fuzz::require(probe.audioStreams >= 0, "audio stream count");
  fuzz::require(!probe.fps || std::isfinite(*probe.fps), "finite frame rate");
  return 0;
}
