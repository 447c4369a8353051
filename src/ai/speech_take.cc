/*
 * Gives back a spoken take of a script, reusing a stored one where possible. The trimmed inputs
 * form a cache key; a library row of that key with its file still on disk ends the work before any
 * request is sent. Otherwise the speech is requested, written, probed for its duration and added
 * as a row, in that order.
 */
#include "ai/speech_take.h"

#include <glib.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "ai/gemini_client.h"
#include "ai/generated_file.h"
#include "ai/speech_audio.h"
#include "audio/audio_library_service.h"
#include "core/audio_library_repository.h"
#include "core/ffmpeg_service.h"
#include "core/line_splitter.h"
#include "core/media_probe.h"
#include "core/trim_white_space.h"

namespace tandrel {

namespace {

namespace fs = std::filesystem;

constexpr glong kSpeechTitleCharacters = 40;
constexpr const char* kSpeechTakeLicense = "AI (Gemini TTS)";

bool speechTakeFileExists(const std::string& path) {
  std::error_code ignored;
  return !path.empty() && fs::is_regular_file(path, ignored);
}

bool speechMimeIsWav(const std::string& mimeType) {
  std::string lower = mimeType;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return lower.find("wav") != std::string::npos;
}

}  // namespace

std::string speechTakeTitle(const std::string& script) {
  const std::string text = toValidUtf8(trimWhiteSpace(script));
  // Counting and cutting by code point need valid UTF-8, hence the conversion first. A script of
  // 41 characters gives 40 and the ellipsis; one of exactly 40 is kept whole.
  if (g_utf8_strlen(text.data(), gssize(text.size())) <= kSpeechTitleCharacters) return text;
  const char* cut = g_utf8_offset_to_pointer(text.data(), kSpeechTitleCharacters);
  return std::string(text.data(), size_t(cut - text.data())) + "…";
}

AudioLibraryRow createSpeechTake(const AudioLibraryService& service, const GeminiClient& client,
                                 const std::string& style, const std::string& script,
                                 const std::string& voice) {
  const std::string trimmedStyle = trimWhiteSpace(style);
  const std::string trimmedScript = trimWhiteSpace(script);
  const std::string key =
      ttsCacheKey(client.models().speechModel, voice, trimmedStyle, trimmedScript);
  const AudioLibraryRepository& repository = service.repository();
  std::vector<std::string> stale;
  // Rows without a file are only collected here. Deleting them now would lose them if a later step
  // threw.
  for (const auto& row : repository.rowsByCacheKey(key)) {
    if (speechTakeFileExists(row.path)) return row;
    stale.push_back(row.id);
  }

  const GeminiMediaResult media = client.synthesizeSpeech(trimmedScript, trimmedStyle, voice);
  // The name depends on the key alone, so making the same take again targets the same path.
  const fs::path target = service.folder() / ("tts_" + key.substr(0, 12) + ".wav");
  // An answer already in WAV form is stored unchanged, since a second header would be heard as
  // samples.
  writeGeneratedFile(target, speechMimeIsWav(media.mimeType)
                                 ? media.bytes
                                 : wrapPcmInWav(media.bytes, sampleRateFromMime(media.mimeType)));
  const MediaProbe probe = service.ffmpeg().probe(target.string());
  // Reached only once the file is written and probed, so a failure before this leaves the old rows
  // in place.
  repository.deleteRows(stale);
  return addAudioLibraryItem(repository, probe.durationMs, "voiceOver", target.string(),
                             speechTakeTitle(trimmedScript),
                             {kSpeechTakeLicense, key, /*aiGenerated=*/true});
}

}  // namespace tandrel
