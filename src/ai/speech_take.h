#pragma once

#include <string>

#include "core/db/row_records.h"

namespace tandrel {

class AudioLibraryService;
class GeminiClient;

// The library title of a synthesized take: the trimmed script, cut after 40
// characters (code points, never inside one) with "…" added when longer.
std::string speechTakeTitle(const std::string& script);

// The take of the script spoken in the voice and style, from the audio
// library when a row of its cache key (the client's speech model, the voice,
// the trimmed style and the trimmed script) names an existing file; else
// synthesized, stored as "tts_" + the key's first 12 digits + ".wav" in the
// library folder (raw PCM gets a WAV header), probed and added as an AI
// voice-over row. Rows of the key whose file is gone are dropped when the
// new one is added, so a key keeps one row. Blocks (a worker thread); throws
// the request's, the write's or the probe's failure, and then adds no row.
AudioLibraryRow createSpeechTake(const AudioLibraryService& service, const GeminiClient& client,
                                 const std::string& style, const std::string& script,
                                 const std::string& voice);

}  // namespace tandrel
