/*
 * Joins a segment's words into text and converts words and segments to and from JSON with
 * one-letter keys. The segment functions call the word functions for each element of "w", so an
 * error in a single word ends the reading of its whole segment. Writer and reader must agree on
 * the keys.
 */
#include "transcribe/transcript_segment.h"

#include <vector>

#include "core/json_read.h"

namespace tandrel {

std::string TranscriptSegment::text() const {
  std::string joined;
  // A flag instead of a test for an empty `joined`, so a first word with empty text is still
  // followed by its blank.
  bool first = true;
  for (const TranscriptWord& word : words) {
    if (!first) joined += ' ';
    first = false;
    joined += word.text;
  }
  return joined;
}

Json toJson(const TranscriptWord& word) {
  Json json = Json::object();
  json["s"] = word.start;
  json["e"] = word.end;
  json["t"] = word.text;
  // Without a confidence the key is left out, which the reader's optional "c" turns back into no
  // value.
  if (word.confidence) json["c"] = *word.confidence;
  return json;
}

Json toJson(const TranscriptSegment& segment) {
  Json words = Json::array();
  for (const auto& word : segment.words) words.push_back(toJson(word));
  Json json = Json::object();
  json["s"] = segment.start;
  json["e"] = segment.end;
  json["w"] = std::move(words);
  return json;
}

TranscriptWord transcriptWordFromJson(const Json& json) {
  requireObject(json, "transcript word");
  // Filled by position: the order must stay that of the fields of TranscriptWord, where swapped
  // times would still compile.
  return {requireTruncated(json, "s"), requireTruncated(json, "e"),
          requireKey<std::string>(json, "t"), readOptional<double>(json, "c")};
}

TranscriptSegment transcriptSegmentFromJson(const Json& json) {
  requireObject(json, "transcript segment");
  std::vector<TranscriptWord> words;
  const Json& list = requireArrayKey(json, "w");
  words.reserve(list.size());
  for (const auto& element : list) words.push_back(transcriptWordFromJson(element));
  return {requireTruncated(json, "s"), requireTruncated(json, "e"), std::move(words)};
}

}  // namespace tandrel
