#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "transcribe/transcript.h"

namespace tandrel {

// whisper-cli's full JSON output ("-ojf") as a transcript with source
// whisper. Takes the file's bytes as they are: the program writes raw
// control characters inside strings and, where a token or segment boundary
// splits a character, stray UTF-8 bytes; "nan" and "inf" stand for numbers
// it could not compute. A word's token bytes are joined before decoding, so
// a character split between its tokens comes out whole; bytes that stay
// invalid become U+FFFD. Throws ProcessFailure (the invalid-output notice)
// for text that is not JSON, a top level that is not an object, or a key
// holding a value of another type.
Transcript parseWhisperOutput(std::string_view bytes);

// The transcript with every segment and word time cut to [0, endMs]: the
// program may time the last segment to the end of its 30-second window,
// past the end of a shorter recording. Texts and confidences stay.
Transcript clampToDuration(const Transcript& transcript, int64_t endMs);

// The words of one transcription item from its token objects (as decoded by
// parseWhisperOutput) and the item's end in ms.
std::vector<TranscriptWord> wordsFromWhisperTokens(const nlohmann::json& tokens, int64_t itemEndMs);

}  // namespace tandrel
