/*
 * Converts the caption translation to and from JSON, with the translated segments grouped in an
 * object keyed by media asset id. Settings missing from the JSON keep the defaults of a fresh
 * translation.
 */
#include "captions/caption_translation.h"

#include <map>
#include <vector>

#include "captions/detail/text_list.h"
#include "core/json_read.h"

namespace tandrel {

Json toJson(const CaptionTranslation& translation) {
  Json segments = Json::object();
  for (const auto& [assetId, list] : translation.segments) {
    Json items = Json::array();
    for (const auto& segment : list) items.push_back(toJson(segment));
    segments[assetId] = std::move(items);
  }
  Json json = Json::object();
  json["lang"] = translation.language;
  json["mode"] = nameOf(translation.mode);
  json["seg"] = std::move(segments);
  // An empty glossary is left out and reads back as empty.
  if (!translation.glossary.empty()) json["gl"] = detail::textListToJson(translation.glossary);
  json["style"] = toJson(translation.style);
  json["y"] = translation.y;
  json["hl"] = nameOf(translation.highlight);
  return json;
}

CaptionTranslation captionTranslationFromJson(const Json& json) {
  requireObject(json, "translation");
  CaptionTranslation translation;
  translation.language = readOr<std::string>(json, "lang", "");
  translation.mode =
      readEnumOr(json, "mode", captionTranslationModeNames(), CaptionTranslationMode::bilingual);
  if (const Json* segments = objectOrNull(json, "seg")) {
    // The groups are collected in a plain map and handed over in one step once all have been read.
    std::map<std::string, SharedList<TranscriptSegment>> byAsset;
    for (const auto& [assetId, value] : segments->items()) {
      std::vector<TranscriptSegment> list;
      // A value that is not a list fails the whole read, unlike a track's "li", which is passed
      // over when it is not an array.
      for (const auto& element : requireArray(value, "seg")) {
        list.push_back(transcriptSegmentFromJson(element));
      }
      byAsset.emplace(assetId, std::move(list));
    }
    translation.segments = std::move(byAsset);
  }
  translation.glossary = detail::textListFromJson(json, "gl");
  if (const Json* style = objectOrNull(json, "style")) {
    // A stored style replaces the translation lettering as a whole: a key missing from it takes
    // CaptionStyle's default, such as size 72, rather than the 46 of translationCaptionStyle.
    translation.style = captionStyleFromJson(*style);
  }
  translation.y = readOr<double>(json, "y", translation.y);
  translation.highlight = readEnumOr(json, "hl", captionHighlightNames(), CaptionHighlight::none);
  return translation;
}

}  // namespace tandrel
