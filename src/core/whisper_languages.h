#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tandrel {

// One language of whisper.cpp's table: its code and its own name.
struct WhisperLanguage {
  std::string_view code;
  std::string_view nativeName;
};

// whisper.cpp's language table, by code.
std::span<const WhisperLanguage> whisperLanguages();
bool isWhisperLanguageCode(std::string_view code);

// The choices of the transcription language: "auto" first, then the
// languages most users speak here, then every other language by its own
// name; each labelled "<own name> · <code>". Value first, label second.
std::vector<std::pair<std::string, std::string>> whisperLanguageChoices();

}  // namespace tandrel
