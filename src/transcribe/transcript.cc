#include "transcribe/transcript.h"

#include <glib.h>

#include <array>
#include <utility>

#include "core/json_parse.h"
#include "core/json_read.h"

namespace tandrel {
namespace {

constexpr std::array<std::pair<TranscriptSource, std::string_view>, 3> kSourceNames{{
    {TranscriptSource::sourceSubtitle, "sourceSubtitle"},
    {TranscriptSource::imported, "imported"},
    {TranscriptSource::whisper, "whisper"},
}};

constexpr std::array<std::string_view, 15> kFillerWords{"eee", "ee",  "eh",  "ehm", "em",
                                                        "emm", "hmm", "hm",  "anu", "aaa",
                                                        "uh",  "um",  "uhm", "umm", "erm"};

// Lower-cased letters only; bytes that are not UTF-8 count as non-letters.
std::string lettersOf(std::string_view text) {
  std::string out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == gunichar(-1) || c == gunichar(-2)) {
      ++p;
      continue;
    }
    if (g_unichar_isalpha(c)) {
      std::array<char, 6> buffer{};
      const int length = g_unichar_to_utf8(g_unichar_tolower(c), buffer.data());
      out.append(buffer.data(), std::size_t(length));
    }
    p = g_utf8_next_char(p);
  }
  return out;
}

bool isFillerWord(std::string_view text) {
  const auto letters = lettersOf(text);
  for (auto filler : kFillerWords) {
    if (letters == filler) return true;
  }
  return false;
}

}  // namespace

std::string_view transcriptSourceName(TranscriptSource source) {
  return enumName<TranscriptSource>(kSourceNames, source);
}

std::optional<TranscriptSource> transcriptSourceWithName(std::string_view name) {
  return enumFromName<TranscriptSource>(kSourceNames, name);
}

std::string Transcript::toJsonText() const {
  Json list = Json::array();
  for (const auto& segment : segments) list.push_back(toJson(segment));
  Json json = reservedObject(4);
  json["v"] = 2;
  json["source"] = transcriptSourceName(source);
  if (language) json["lang"] = *language;
  json["segments"] = std::move(list);
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Transcript Transcript::fromJsonText(std::string_view text) {
  const Json json = parseJsonDocument(text);
  requireObject(json, "transcript");
  Transcript transcript;
  transcript.source = requireEnum<TranscriptSource>(json, "source", kSourceNames);
  transcript.language = readOptional<std::string>(json, "lang");
  std::vector<TranscriptSegment> list;
  const Json& stored = requireArrayKey(json, "segments");
  list.reserve(stored.size());
  for (const auto& element : stored) list.push_back(transcriptSegmentFromJson(element));
  transcript.segments = std::move(list);
  return transcript;
}

Transcript Transcript::withSegments(SharedList<TranscriptSegment> newSegments) const {
  return {source, language, std::move(newSegments)};
}

Transcript Transcript::replaceSegmentText(std::size_t index, std::string_view text) const {
  auto list = segments.toVector();
  list.at(index) = list.at(index).withText(text);
  return withSegments(std::move(list));
}

std::string Transcript::plainText() const {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '\n';
    out += segments[i].text();
  }
  return out;
}

std::vector<SourceRange> Transcript::fillerWordRanges() const {
  std::vector<SourceRange> ranges;
  for (const auto& segment : segments) {
    for (const auto& word : segment.words) {
      if (isFillerWord(word.text)) ranges.push_back({word.start, word.end});
    }
  }
  return ranges;
}

}  // namespace tandrel
