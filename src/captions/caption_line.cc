/*
 * Converts caption lines and their words to and from compact JSON: a line is an object with short
 * keys, a word is a positional array. Optional parts of a line are left out when unset, and the
 * reader turns a missing key back into the unset state, so a line survives a round trip. The
 * reader is strict about a line's id and times but lenient about its words, where a malformed
 * element is skipped.
 */
#include "captions/caption_line.h"

#include <vector>

#include "core/json_read.h"

namespace tandrel {

namespace {

std::optional<int64_t> sourceTime(const Json& list, std::size_t index) {
  // Absent and null both mean no time: ["hi",0,400] and ["hi",0,400,null,900] each have no source
  // start.
  if (list.size() <= index || list[index].is_null()) return std::nullopt;
  return truncatedAs(list[index], "word source time");
}

Json timeOrNull(const std::optional<int64_t>& time) { return time ? Json(*time) : Json(nullptr); }

Json wordsToJson(const SharedList<CaptionWord>& words) {
  Json list = Json::array();
  for (const auto& word : words) list.push_back(toJson(word));
  return list;
}

SharedList<CaptionWord> wordsFromJson(const Json& line, std::string_view key) {
  const Json& list = arrayOrEmpty(line, key);
  std::vector<CaptionWord> words;
  // The list can end up shorter than the JSON array, since elements that are not words are dropped
  // without failing the line.
  words.reserve(list.size());
  for (const auto& element : list) {
    if (auto word = captionWordFromJson(element)) words.push_back(std::move(*word));
  }
  return words;
}

// A known animation name gives that override; anything else gives none.
std::optional<TextAnimation> animationOverride(const Json& line) {
  const Json* value = findValue(line, "la");
  if (!value || !value->is_string()) return std::nullopt;
  return enumFromName(textAnimationNames(), value->get_ref<const std::string&>());
}

}  // namespace

Json toJson(const CaptionWord& word) {
  Json list = Json::array({word.text, word.start, word.end});
  // Either source time alone is written too (null in place of the other),
  // so the word reads back as it was.
  if (word.sourceStart || word.sourceEnd || word.untranslated) {
    list.push_back(timeOrNull(word.sourceStart));
    list.push_back(timeOrNull(word.sourceEnd));
  }
  // This must be the sixth element, as the reader knows an untranslated word by the array's
  // length. The block above has therefore always added both time slots first, giving for example
  // ["hi",0,400,null,null,0].
  if (word.untranslated) list.push_back(0);
  return list;
}

std::optional<CaptionWord> captionWordFromJson(const Json& json) {
  if (!json.is_array() || json.size() < 3 || !json[0].is_string() || !json[1].is_number() ||
      !json[2].is_number()) {
    return std::nullopt;
  }
  CaptionWord word;
  word.text = json[0].get<std::string>();
  word.start = truncatedAs(json[1], "word start");
  word.end = truncatedAs(json[2], "word end");
  word.sourceStart = sourceTime(json, 3);
  word.sourceEnd = sourceTime(json, 4);
  // The presence of a sixth element is the mark; its value is not looked at.
  word.untranslated = json.size() >= 6;
  return word;
}

Json toJson(const CaptionLine& line) {
  Json json = Json::object();
  json["id"] = line.id;
  json["s"] = line.start;
  json["e"] = line.end;
  json["w"] = wordsToJson(line.words);
  // An empty list is not written, and a missing "tr" reads back as an empty list, so nothing is
  // lost.
  if (!line.translatedWords.empty()) json["tr"] = wordsToJson(line.translatedWords);
  if (line.assetId) json["a"] = *line.assetId;
  if (line.segmentId) json["sg"] = *line.segmentId;
  json["so"] = line.startOffset;
  json["eo"] = line.endOffset;
  json["sh"] = line.shift;
  if (line.style) json["style"] = toJson(*line.style);
  if (line.y) json["y"] = *line.y;
  if (line.x) json["px"] = *line.x;
  if (line.animation) json["la"] = nameOf(*line.animation);
  if (!line.trackKey.empty()) json["tk"] = line.trackKey;
  return json;
}

CaptionLine captionLineFromJson(const Json& json) {
  requireObject(json, "caption line");
  CaptionLine line;
  line.id = requireKey<std::string>(json, "id");
  line.trackKey = readOr<std::string>(json, "tk", "");
  line.start = requireTruncated(json, "s");
  line.end = requireTruncated(json, "e");
  line.words = wordsFromJson(json, "w");
  line.translatedWords = wordsFromJson(json, "tr");
  line.assetId = readOptional<std::string>(json, "a");
  line.segmentId = readOptional<std::string>(json, "sg");
  line.startOffset = truncatedOr(json, "so", 0);
  line.endOffset = truncatedOr(json, "eo", 0);
  line.shift = truncatedOr(json, "sh", 0);
  // Without a style object the optional stays empty and the track's look applies; an empty object
  // instead gives the line a full default style of its own.
  if (const Json* style = objectOrNull(json, "style")) line.style = captionStyleFromJson(*style);
  line.y = readOptional<double>(json, "y");
  line.x = readOptional<double>(json, "px");
  line.animation = animationOverride(json);
  return line;
}

}  // namespace tandrel
