#pragma once

#include <string>
#include <string_view>

#include "core/setting_enums.h"

namespace tandrel {

// What the application knows of each published whisper.cpp model.
struct WhisperModelFacts {
  // "Base", "Small", "Medium".
  std::string_view label;
  // Approximate size in MB, shown in the model rows.
  int sizeMb = 0;
  // SHA-256 of the published file (64 lower-case hex digits), expected when
  // the model host announces none.
  std::string_view sha256;
};

const WhisperModelFacts& whisperModelFacts(WhisperModel model);

// "ggml-" + the model's file-name word + ".bin".
std::string whisperModelFileName(WhisperModel model);

}  // namespace tandrel
