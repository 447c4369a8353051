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

// Decoded text with its stray bytes put back; what is then not UTF-8
// becomes U+FFFD, byte by byte.
std::string restoredText(std::string_view text) {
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

}  // namespace

std::vector<TranscriptWord> wordsFromWhisperTokens(const json& tokens, int64_t itemEndMs) {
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
  std::vector<TranscriptSegment> segments;
  static const json kNoTokens = json::array();
  if (const json* items = arrayMember(document, "transcription")) {
    segments.reserve(items->size());
    for (const auto& item : *items) {
      if (!item.is_object()) continue;
      const json* offsets = objectMember(item, "offsets");
      const int64_t from = msOr(offsets, "from", 0);
      const int64_t to = msOr(offsets, "to", from);
      const json* tokens = arrayMember(item, "tokens");
      auto words = wordsFromWhisperTokens(tokens ? *tokens : kNoTokens, to);
      if (!words.empty()) {
        const int64_t start = std::min(words.front().start, from);
        segments.push_back({start, to, std::move(words)});
        continue;
      }
      const auto text = trimWhiteSpace(restoredText(stringMember(item, "text").value_or("")));
      if (text.empty()) continue;
      segments.push_back({from, to, spreadWordsOverSpan(text, from, to)});
    }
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
