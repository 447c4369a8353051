#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// A prebuilt voice of the speech model: its name and the text shown for it,
// the same in every interface language.
struct SpeechVoice {
  std::string_view name;
  std::string_view label;
};
// The voices in the order they are offered; the first is the default.
inline constexpr SpeechVoice kSpeechVoices[] = {
    {"Kore", "Kore \u2014 tegas"},           {"Puck", "Puck \u2014 ceria"},
    {"Charon", "Charon \u2014 informatif"},  {"Aoede", "Aoede \u2014 ringan"},
    {"Fenrir", "Fenrir \u2014 bersemangat"}, {"Leda", "Leda \u2014 muda"},
    {"Orus", "Orus \u2014 mantap"},          {"Zephyr", "Zephyr \u2014 cerah"},
};

// The cache key of a synthesized take. The values are encoded as a JSON
// list, so a separator inside the style or the text cannot make two
// different requests share a key.
std::string ttsCacheKey(const std::string& model, const std::string& voice,
                        const std::string& style, const std::string& text);

// The sample rate named by "rate=<digits>" in a MIME type such as
// "audio/L16;codec=pcm;rate=24000"; 24000 when absent or out of range.
int sampleRateFromMime(std::string_view mimeType);

// 16-bit mono PCM samples behind a 44-byte WAV header at that rate.
std::string wrapPcmInWav(std::string_view samples, int sampleRate);

}  // namespace tandrel
