#include "audio/voice_effect.h"
#include "fuzz_support.h"

// The intensity of a preset that does not use it is not written.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  fuzz::checkDocumentReader(
      fuzz::inputText(data, size), [](const VoiceEffect& e) { return toJson(e); },
      [](const Json& json) { return voiceEffectFromJson(json); }, fuzz::ReadBack::sameText);
  return 0;
}
