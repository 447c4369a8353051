/*
 * Turns the JSON text of one yt-dlp answer into a VideoLinkInfo. The root is settled first: it
 * must parse, be an object and not be a playlist. Then each field is read through small helpers
 * that give an empty result for a key that is missing, null or of another type, so one odd field
 * does not spoil the rest.
 */
#include "media/video_link_info.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/app_failure.h"
#include "l10n/current_texts.h"
#include "media/whole_number.h"

namespace tandrel {
namespace {

using nlohmann::json;

// Folds a missing key and a JSON null into nullptr. The pointer refers into object and is valid
// only while that lives.
const json* member(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::string> textOf(const json& object, const char* key) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Takes member()'s result directly, nullptr included. A number written as a string, such as
// "1080", does not count.
std::optional<double> numberOf(const json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::vector<std::string> languagesOf(const json& object, const char* key) {
  std::vector<std::string> languages;
  const json* value = member(object, key);
  if (value == nullptr || !value->is_object()) return languages;
  for (const auto& [language, tracks] : value->items()) {
    // yt-dlp lists a chat replay among the subtitles under this key, though it is no language.
    if (language != "live_chat") languages.push_back(language);
  }
  std::sort(languages.begin(), languages.end());
  return languages;
}

std::optional<int64_t> maxHeightOf(const json& object) {
  std::optional<int64_t> best;
  const json* formats = member(object, "formats");
  if (formats == nullptr || !formats->is_array()) return best;
  for (const json& format : *formats) {
    if (!format.is_object()) continue;
    const auto number = numberOf(member(format, "height"));
    const auto height = number ? truncatedInt64(*number) : std::nullopt;
    // The first usable height is taken as it is, later ones only when greater: 360, null, 1080,
    // 720 gives 1080.
    if (height && (!best || *height > *best)) best = height;
  }
  return best;
}

}  // namespace

VideoLinkInfo parseVideoLinkInfo(std::string_view answer) {
  json root;
  try {
    root = json::parse(answer);
  } catch (const json::exception& error) {
    throw ProcessFailure(currentTexts().invalidVideoInfo(), std::string(error.what()));
  }
  if (!root.is_object()) throw ProcessFailure(currentTexts().invalidVideoInfo());
  // An absent "_type" compares unequal to the text, so such an answer passes as a single video.
  if (textOf(root, "_type") == "playlist") {
    throw ValidationFailure(currentTexts().downloadUrlIsPlaylist());
  }
  VideoLinkInfo info;
  info.title = textOf(root, "title").value_or("Untitled");
  auto extractor = textOf(root, "extractor_key");
  if (!extractor) extractor = textOf(root, "extractor");
  info.extractor = extractor.value_or("generic");
  if (const auto seconds = numberOf(member(root, "duration"))) {
    // Scaled before rounding, so fractions of a second survive: 12.3456 s becomes 12345.6 and is
    // then rounded.
    info.durationMs = roundedInt64(*seconds * 1000.0);
  }
  info.thumbnailUrl = textOf(root, "thumbnail");
  info.uploader = textOf(root, "uploader");
  info.maxHeight = maxHeightOf(root);
  info.subtitleLanguages = languagesOf(root, "subtitles");
  info.automaticCaptionLanguages = languagesOf(root, "automatic_captions");
  const json* live = member(root, "is_live");
  // Only a JSON true counts; 1 or "true" leaves the flag false.
  info.isLive = live != nullptr && live->is_boolean() && live->get<bool>();
  return info;
}

}  // namespace tandrel
