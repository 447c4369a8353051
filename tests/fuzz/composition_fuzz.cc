#include <optional>
#include <string>

#include "fuzz_support.h"
#include "timeline/reel_composition.h"

// A composition that decodes must encode, and decoding that text must give an
// equal composition that encodes to the same text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const std::optional<std::string> text{std::string(fuzz::inputText(data, size))};
  std::optional<ReelComposition> composition;
  if (!fuzz::readsWithoutError([&] { composition = decodeReelComposition(text); })) return 0;
  const std::string written = encode(*composition);
  const ReelComposition again = decodeReelComposition(written);
  fuzz::require(again == *composition, "the encoded composition decodes equal");
  fuzz::require(encode(again) == written, "the decoded composition encodes the same text");
  return 0;
}
