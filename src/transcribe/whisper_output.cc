#include "transcribe/whisper_output.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_failure.h"
#include "core/trim_white_space.h"
#include "l10n/current_texts.h"
#include "transcribe/transcript_words.h"

namespace tandrel {
namespace {

using nlohmann::json;

// Times beyond this (about 31,000 years) are clamped, so sums and the DTW
// scale (x10) cannot overflow.
constexpr int64_t kMaxMs = 1'000'000'000'000'000;

[[noreturn]] void failInvalid(std::optional<std::string> details) {
  throw ProcessFailure(currentTexts().invalidWhisperOutput(), std::move(details));
}

[[noreturn]] void failType(const char* key, const char* expected) {
  failInvalid(std::string("\"") + key + "\" is not " + expected);
}

// Length of the valid UTF-8 character at bytes[i] (not ASCII), or 0.
std::size_t utf8Length(std::string_view bytes, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char c = at(i);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return length;
}

// A stray byte b (0x80..0xFF) travels through the JSON decoder as the
// private-use character U+10FF00 + b, which the model's vocabulary never
// holds; restoreBytes turns it back.
void appendStrayByte(std::string& out, unsigned char byte) {
  out += '\xF4';
  out += '\x8F';
  out += static_cast<char>(0xBC + (byte >> 6));
  out += static_cast<char>(0x80 | (byte & 0x3F));
}

bool isStrayByteMark(std::string_view text, std::size_t i) {
  return i + 3 < text.size() && text[i] == '\xF4' && text[i + 1] == '\x8F' &&
         (text[i + 2] == '\xBE' || text[i + 2] == '\xBF');
}

// Literals a C++ stream writes for numbers that are not finite.
std::size_t nonFiniteLiteralLength(std::string_view bytes, std::size_t i) {
  for (std::string_view literal : {"-nan", "nan", "-inf", "inf"}) {
    if (bytes.compare(i, literal.size(), literal) == 0) return literal.size();
  }
  return 0;
}

// The output as JSON the decoder accepts: raw control characters inside
// strings escaped, stray bytes marked, non-finite numbers as null.
std::string decodableJson(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 32);
  bool inString = false;
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    std::size_t run = i;
    if (inString) {
      while (run < n) {
        const auto c = static_cast<unsigned char>(bytes[run]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
        ++run;
      }
    } else {
      while (run < n && bytes[run] != '"' && bytes[run] != 'n' && bytes[run] != 'i' &&
             bytes[run] != '-') {
        ++run;
      }
    }
    out.append(bytes.substr(i, run - i));
    i = run;
    if (i >= n) break;
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (!inString) {
      if (c == '"') inString = true;
      if (std::size_t literal = c == '"' ? 0 : nonFiniteLiteralLength(bytes, i)) {
        out += "null";
        i += literal;
      } else {
        out += static_cast<char>(c);
        ++i;
      }
    } else if (c == '"') {
      inString = false;
      out += '"';
      ++i;
    } else if (c == '\\') {
      out.append(bytes.substr(i, std::min<std::size_t>(2, n - i)));
      i += 2;
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
    } else if (std::size_t length = utf8Length(bytes, i)) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      appendStrayByte(out, c);
      ++i;
    }
  }
  return out;
}

// Decoded text with its stray bytes put back, not yet checked.
std::string rawBytesOf(std::string_view text) {
  if (text.find('\xF4') == std::string_view::npos) return std::string(text);
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (isStrayByteMark(text, i)) {
      bytes += static_cast<char>(((static_cast<unsigned char>(text[i + 2]) - 0xBC) << 6) |
                                 (static_cast<unsigned char>(text[i + 3]) & 0x3F));
      i += 4;
    } else {
      bytes += text[i++];
    }
  }
  return bytes;
}

// The bytes with what is not UTF-8 turned into U+FFFD, byte by byte.
std::string validUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      out += bytes[i++];
    } else if (std::size_t length = utf8Length(bytes, i)) {
      out.append(bytes, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// Decoded text with its stray bytes put back; what is then not UTF-8
// becomes U+FFFD, byte by byte.
std::string restoredText(std::string_view text) { return validUtf8(rawBytesOf(text)); }

// How many bytes the text's last character lacks: above 0 only when the
// text ends in the first bytes of a character.
std::size_t missingTailBytes(std::string_view bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(bytes[n - back]);
    if (c >= 0x80 && c <= 0xBF) continue;
    std::size_t length = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    }
    return length > back ? length - back : 0;
  }
  return 0;
}

// How many continuation bytes (10xxxxxx) the text starts with.
std::size_t leadingContinuationBytes(std::string_view bytes) {
  std::size_t count = 0;
  while (count < bytes.size() && static_cast<unsigned char>(bytes[count]) >= 0x80 &&
         static_cast<unsigned char>(bytes[count]) <= 0xBF) {
    ++count;
  }
  return count;
}

// Joins a character that a boundary split: when tail ends in the first
// bytes of a character and head starts with the rest, the rest moves to
// tail, where the character starts. Both hold raw bytes.
void joinSplitCharacter(std::string& tail, std::string& head) {
  const std::size_t missing = missingTailBytes(tail);
  if (missing == 0 || leadingContinuationBytes(head) < missing) return;
  std::string joined = tail + head.substr(0, missing);
  // Only a whole, valid character moves; anything else stays as it came.
  std::size_t lead = joined.size();
  while (lead > 0 && static_cast<unsigned char>(joined[lead - 1]) >= 0x80 &&
         static_cast<unsigned char>(joined[lead - 1]) <= 0xBF) {
    --lead;
  }
  if (lead == 0 || utf8Length(joined, lead - 1) != joined.size() - (lead - 1)) return;
  tail = std::move(joined);
  head.erase(0, missing);
}

const json* member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

const json* objectMember(const json& object, const char* key) {
  const json* value = member(object, key);
  if (value && !value->is_object()) failType(key, "an object");
  return value;
}

const json* arrayMember(const json& object, const char* key) {
  const json* value = member(object, key);
  if (value && !value->is_array()) failType(key, "an array");
  return value;
}

std::optional<std::string> stringMember(const json& object, const char* key) {
  const json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) failType(key, "a string");
  return value->get_ref<const std::string&>();
}

std::optional<double> numberMember(const json& object, const char* key) {
  const json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) failType(key, "a number");
  return value->get<double>();
}

// Whole milliseconds (fractions dropped) clamped to ±kMaxMs; absent, null
// or non-finite gives the fallback.
int64_t msOr(const json* object, const char* key, int64_t fallback) {
  if (!object) return fallback;
  const json* value = member(*object, key);
  if (!value) return fallback;
  if (value->is_number_unsigned()) {
    return int64_t(std::min<uint64_t>(value->get<uint64_t>(), uint64_t(kMaxMs)));
  }
  if (value->is_number_integer())
    return std::clamp<int64_t>(value->get<int64_t>(), -kMaxMs, kMaxMs);
  if (!value->is_number()) failType(key, "a number");
  const double number = value->get<double>();
  if (!std::isfinite(number)) return fallback;
  return int64_t(std::clamp<double>(std::trunc(number), -double(kMaxMs), double(kMaxMs)));
}

// Punctuation that joins the word before it even after a blank.
bool isJoiningPunctuation(std::string_view text) {
  static constexpr std::string_view kMarks = ".,!?;:%)]}'\"-";
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, kEllipsis.size(), kEllipsis) == 0) {
      i += kEllipsis.size();
    } else if (kMarks.find(text[i]) != std::string_view::npos) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

struct WordInProgress {
  int64_t start = 0;
  int64_t end = 0;
  std::string text;
  double probabilitySum = 0;
  int probabilityCount = 0;
};

// The words of one item's tokens, their texts still in decoded form.
std::vector<WordInProgress> collectWords(const json& tokens) {
  std::vector<WordInProgress> building;
  for (const auto& token : tokens) {
    if (!token.is_object()) continue;
    const auto raw = stringMember(token, "text").value_or(std::string());
    if (raw.empty() || (raw.starts_with("[_") && raw.ends_with("]"))) continue;
    const json* offsets = objectMember(token, "offsets");
    const int64_t from = msOr(offsets, "from", 0);
    const int64_t to = msOr(offsets, "to", from);
    const int64_t dtw = msOr(&token, "t_dtw", -1);
    const auto p = numberMember(token, "p");
    auto text = trimWhiteSpace(raw);
    if (text.empty()) continue;
    const bool startsWord = raw.front() == ' ' && !isJoiningPunctuation(text);
    if (!building.empty() && !startsWord) {
      auto& word = building.back();
      word.text += text;
      word.end = std::max(word.end, to);
      if (p && std::isfinite(*p)) {
        word.probabilitySum += *p;
        ++word.probabilityCount;
      }
    } else {
      const bool counted = p && std::isfinite(*p);
      building.push_back(
          {dtw >= 0 ? dtw * 10 : from, to, std::move(text), counted ? *p : 0.0, counted ? 1 : 0});
    }
  }
  return building;
}

// The finished words, each ending by the next one's start or the item's end.
std::vector<TranscriptWord> finishWords(std::vector<WordInProgress>& building, int64_t itemEndMs) {
  std::vector<TranscriptWord> words;
  words.reserve(building.size());
  for (std::size_t i = 0; i < building.size(); ++i) {
    auto& word = building[i];
    const int64_t limit = i + 1 < building.size() ? building[i + 1].start : itemEndMs;
    TranscriptWord finished;
    finished.start = word.start;
    finished.end = std::max(word.start, std::min(word.end, limit));
    finished.text = restoredText(word.text);
    // Probabilities far outside 0..1 can add up to infinity: no confidence.
    if (word.probabilityCount > 0 && std::isfinite(word.probabilitySum)) {
      finished.confidence = word.probabilitySum / word.probabilityCount;
    }
    words.push_back(std::move(finished));
  }
  return words;
}

// One transcription item while the output is read.
struct ItemInProgress {
  int64_t from = 0;
  int64_t to = 0;
  std::vector<WordInProgress> words;
  std::string text;
};

// whisper-cli may end a segment inside a character: its first bytes end
// one item and the rest starts the next. The bytes are joined across each
// boundary, so the character comes out whole in the item where it starts.
void joinCharactersAcrossItems(std::vector<ItemInProgress>& items) {
  for (auto& item : items) {
    for (auto& word : item.words) word.text = rawBytesOf(word.text);
    item.text = rawBytesOf(item.text);
  }
  const auto lastPiece = [](ItemInProgress& item) -> std::string& {
    return item.words.empty() ? item.text : item.words.back().text;
  };
  const auto firstPiece = [](ItemInProgress& item) -> std::string& {
    return item.words.empty() ? item.text : item.words.front().text;
  };
  for (std::size_t i = 1; i < items.size(); ++i) {
    auto& next = items[i];
    joinSplitCharacter(lastPiece(items[i - 1]), firstPiece(next));
    if (!next.words.empty() && next.words.front().text.empty())
      next.words.erase(next.words.begin());
  }
}

}  // namespace

std::vector<TranscriptWord> wordsFromWhisperTokens(const json& tokens, int64_t itemEndMs) {
  auto building = collectWords(tokens);
  return finishWords(building, itemEndMs);
}

Transcript parseWhisperOutput(std::string_view bytes) {
  json document;
  try {
    // Keys of no use here are dropped while parsing: the stamps and ids of
    // every token are most of the document.
    const json::parser_callback_t keepUsed = [](int, json::parse_event_t event, json& value) {
      if (event != json::parse_event_t::key) return true;
      const auto& key = value.get_ref<const std::string&>();
      return key != "timestamps" && key != "id" && key != "systeminfo" && key != "model" &&
             key != "params";
    };
    document = json::parse(decodableJson(bytes), keepUsed);
  } catch (const json::exception& error) {
    // Syntax errors, and numbers beyond double's range (out_of_range).
    failInvalid(std::string(error.what()));
  }
  if (!document.is_object()) failInvalid(std::nullopt);

  Transcript transcript;
  transcript.source = TranscriptSource::whisper;
  if (const json* result = objectMember(document, "result")) {
    if (auto language = stringMember(*result, "language")) {
      transcript.language = restoredText(*language);
    }
  }
  std::vector<ItemInProgress> read;
  if (const json* items = arrayMember(document, "transcription")) {
    read.reserve(items->size());
    for (const auto& item : *items) {
      if (!item.is_object()) continue;
      const json* offsets = objectMember(item, "offsets");
      ItemInProgress next;
      next.from = msOr(offsets, "from", 0);
      next.to = msOr(offsets, "to", next.from);
      if (const json* tokens = arrayMember(item, "tokens")) next.words = collectWords(*tokens);
      if (next.words.empty()) next.text = stringMember(item, "text").value_or("");
      read.push_back(std::move(next));
    }
  }
  joinCharactersAcrossItems(read);
  std::vector<TranscriptSegment> segments;
  segments.reserve(read.size());
  for (auto& item : read) {
    auto words = finishWords(item.words, item.to);
    if (!words.empty()) {
      const int64_t start = std::min(words.front().start, item.from);
      segments.push_back({start, item.to, std::move(words)});
      continue;
    }
    const auto text = trimWhiteSpace(restoredText(item.text));
    if (text.empty()) continue;
    segments.push_back({item.from, item.to, spreadWordsOverSpan(text, item.from, item.to)});
  }
  transcript.segments = std::move(segments);
  return transcript;
}

Transcript clampToDuration(const Transcript& transcript, int64_t endMs) {
  const auto clamp = [endMs](int64_t ms) {
    return std::clamp<int64_t>(ms, 0, std::max<int64_t>(endMs, 0));
  };
  std::vector<TranscriptSegment> segments;
  segments.reserve(transcript.segments.size());
  for (const auto& segment : transcript.segments) {
    auto words = segment.words.toVector();
    for (auto& word : words) {
      word.start = clamp(word.start);
      word.end = clamp(word.end);
    }
    segments.push_back({clamp(segment.start), clamp(segment.end), std::move(words)});
  }
  return transcript.withSegments(std::move(segments));
}

}  // namespace tandrel
