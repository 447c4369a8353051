#include "transcribe/whisper_model_facts.h"

#include <string>

namespace tandrel {

// The digests are those of the files on the model host's main revision;
// re-check them against the host whenever the models are republished.
const WhisperModelFacts& whisperModelFacts(WhisperModel model) {
  static const WhisperModelFacts kBase{
      "Base", 142, "60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe"};
  static const WhisperModelFacts kSmall{
      "Small", 466, "1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b"};
  static const WhisperModelFacts kMedium{
      "Medium", 1500, "6c14d5adee5f86394037b4e4e8b59f1673b6cee10e3cf0b11bbdbee79c156208"};
  switch (model) {
    case WhisperModel::base:
      return kBase;
    case WhisperModel::small:
      return kSmall;
    case WhisperModel::medium:
      return kMedium;
  }
  return kBase;
}

std::string whisperModelFileName(WhisperModel model) {
  return "ggml-" + std::string(modelIdOf(model)) + ".bin";
}

}  // namespace tandrel
