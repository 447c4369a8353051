#include "transcribe/transcript_segment.h"

#include <vector>

#include "core/json_read.h"
#include "transcribe/transcript_words.h"

namespace tandrel {

std::string debugTextOf(const TranscriptWord& word) {
  return "Word(" + std::to_string(word.start) + "-" + std::to_string(word.end) + " \"" + word.text +
         "\")";
}

TranscriptSegment TranscriptSegment::fromText(int64_t start, int64_t end, std::string_view text) {
  return {start, end, spreadWordsOverSpan(text, start, end)};
}

std::string TranscriptSegment::text() const {
  std::string out;
  for (const auto& word : words) {
    if (!out.empty()) out += ' ';
    out += word.text;
  }
  return out;
}

TranscriptSegment TranscriptSegment::withText(std::string_view text) const {
  auto pieces = splitWords(text);
  if (pieces.size() != words.size()) return fromText(start, end, text);
  std::vector<TranscriptWord> renamed = words.toVector();
  for (std::size_t i = 0; i < renamed.size(); ++i) renamed[i].text = std::move(pieces[i]);
  return {start, end, std::move(renamed)};
}

Json toJson(const TranscriptWord& word) {
  Json json = Json::object();
  json["s"] = word.start;
  json["e"] = word.end;
  json["t"] = word.text;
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
