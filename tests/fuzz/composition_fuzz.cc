#include <optional>
#include <string>

#include "fuzz_support.h"
#include "timeline/reel_composition.h"

// A composition that decodes must encode, and decoding that text must give a
// composition that encodes to the same text. It must also be equal, unless
// the input holds a voice effect ("vfx"): an intensity is written only for
// presets that use it, so one that does not is read back as the default.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const std::string_view input = fuzz::inputText(data, size);
  std::optional<ReelComposition> composition;
  if (!fuzz::readsWithoutError([&] { composition = decodeReelComposition(std::string(input)); }))
    return 0;
  const std::string written = encode(*composition);
  const ReelComposition again = decodeReelComposition(written);
  fuzz::require(encode(again) == written, "the decoded composition encodes the same text");
  if (input.find("vfx") == std::string_view::npos) {
    fuzz::require(again == *composition, "the encoded composition decodes equal");
  }
  return 0;
}
