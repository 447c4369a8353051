#pragma once

#include <cstdint>
#include <filesystem>

namespace tandrel::testing {

// Writes a whisper.cpp ggml model that whisper-cli loads and runs end to end
// in well under a second: multilingual (51,865 tokens), 30-second windows
// (1,500 audio positions, 80 mel bands), one layer of one 64-wide head on
// each side and a 64-token text context; about 8 MB. Its weights are random
// except that the decoder ignores the sound and says the same thing for any
// input: language "en", then "<|0.00|> ka lo , mi <|1.20|><|1.40|> no pa .
// <|3.40|>" and the end, so two segments (0-1.2 s "kalo, mi" and 1.4-3.4 s
// "no pa.", past the end of a 3-second recording as the program's windows
// allow) with no temperature fallback. The same seed writes the same file.
void writeTinyWhisperModel(const std::filesystem::path& file, std::uint32_t seed = 1);

}  // namespace tandrel::testing
