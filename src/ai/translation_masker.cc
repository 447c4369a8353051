/*
 * Prepares caption lines for machine translation and reads the answer back. Masking swaps glossary
 * terms, handles and links for numbered tokens, and restoring uses the same list of protected
 * texts to put them back. In between, lines are grouped into batches, sent as JSON with ids, and
 * matched to their translations by those ids. The numbers tie the steps together: a token number
 * indexes the line's protected texts, an id the lines of one request.
 */
#include "ai/translation_masker.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include <glib.h>

#include "ai/pcre_pattern.h"
#include "core/trim_white_space.h"

namespace tandrel {
namespace {

constexpr size_t kMaxBatchLines = 40;
constexpr size_t kMaxBatchSize = 3500;

// A mention may contain dots while a hashtag ends at one, and a link runs to the next white space.
const PcrePattern& handlesPattern() {
  static const PcrePattern pattern(R"((?:#[\p{L}\p{N}_]+|@[\p{L}\p{N}_.]+|https?://\S+))");
  return pattern;
}

// Allows white space inside the brackets, so a token that comes back as "⟦ 0 ⟧" is still
// recognised.
const PcrePattern& tokenPattern() {
  static const PcrePattern pattern("\u27e6\\s*(\\d+)\\s*\u27e7");
  return pattern;
}

const PcrePattern& spacesPattern() {
  static const PcrePattern pattern(R"(\s+)");
  return pattern;
}

std::string token(size_t number) { return "\u27e6" + std::to_string(number) + "\u27e7"; }

// The token's number when its digits are ASCII and in range.
std::optional<size_t> tokenNumber(std::string_view digits) {
  // Nine digits reach at most 999,999,999, which fits a size_t even at 32 bits, so the loop cannot
  // overflow.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  size_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<size_t>(c - '0');
  }
  return number;
}

}  // namespace

TranslationMasker::TranslationMasker(const std::vector<std::string>& glossaryTerms) {
  for (const std::string& term : glossaryTerms) {
    std::string clean = trimWhiteSpace(term);
    if (!clean.empty()) terms_.push_back(std::move(clean));
  }
  // Longer terms must be masked first: with "Acme" ahead of "Acme Studio", the shorter would match
  // inside the longer and leave " Studio" open to translation. Length is in bytes, and terms of
  // equal length keep the glossary's order.
  std::stable_sort(terms_.begin(), terms_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& term : terms_) {
    // The term is quoted to match literally, and the lookarounds refuse a letter or digit on
    // either side, so "art" is not masked inside "start".
    termPatterns_.push_back(std::make_unique<PcrePattern>(
        R"((?<![\p{L}\p{N}]))" + PcrePattern::quote(term) + R"((?![\p{L}\p{N}]))", true));
  }
}

TranslationMasker::~TranslationMasker() = default;
TranslationMasker::TranslationMasker(TranslationMasker&&) noexcept = default;

MaskedLine TranslationMasker::mask(const std::string& line) const {
  MaskedLine result;
  result.masked = line;
  std::string current;
  auto protect = [&](const PcrePattern& pattern) {
    // Match offsets refer to the text being searched, so that text is kept apart from the result
    // it is replaced into. Each pattern works on the output of the one before.
    current = result.masked;
    result.masked = pattern.replace(current, [&](const PcrePattern::Match& match) {
      result.protectedTexts.push_back(current.substr(match.start, match.end - match.start));
      // The number is the slot just filled. Since terms run before handles, numbers need not rise
      // from left to right in the line.
      return token(result.protectedTexts.size() - 1);
    });
  };
  for (const auto& pattern : termPatterns_) protect(*pattern);
  protect(handlesPattern());
  return result;
}

std::string restoreMaskedTokens(const std::string& translated,
                                const std::vector<std::string>& protectedTexts) {
  std::vector<bool> used(protectedTexts.size(), false);
  std::string restored = tokenPattern().replace(translated, [&](const PcrePattern::Match& match) {
    auto [from, to] = match.groups.at(0);
    auto number = tokenNumber(std::string_view(translated).substr(from, to - from));
    // A number with no protected text behind it, such as 7 when there are two, vanishes instead of
    // reaching the caption.
    if (!number || *number >= protectedTexts.size()) return std::string();
    // A token the translation repeats is restored each time; the flag only records that its text
    // is not lost.
    used[*number] = true;
    return protectedTexts[*number];
  });
  for (size_t i = 0; i < protectedTexts.size(); ++i) {
    if (!used[i]) restored += " " + protectedTexts[i];
  }
  // Collapsing comes last, so it also closes the gap a dropped token leaves. It applies to the
  // restored texts as well.
  std::string collapsed =
      spacesPattern().replace(restored, [](const PcrePattern::Match&) { return " "; });
  return trimWhiteSpace(collapsed);
}

std::vector<std::vector<size_t>> batchTranslationLines(const std::vector<size_t>& itemSizes) {
  std::vector<std::vector<size_t>> batches;
  std::vector<size_t> current;
  size_t size = 0;
  for (size_t i = 0; i < itemSizes.size(); ++i) {
    // The test for a non-empty batch lets an oversized item in on its own and prevents empty
    // batches. Sizes 3000, 400 and 200 give two batches: 3400 fits, but 3600 would pass the limit,
    // so the third item starts anew.
    if (!current.empty() &&
        (current.size() >= kMaxBatchLines || size + itemSizes[i] > kMaxBatchSize)) {
      batches.push_back(std::move(current));
      current.clear();
      size = 0;
    }
    current.push_back(i);
    size += itemSizes[i];
  }
  if (!current.empty()) batches.push_back(std::move(current));
  return batches;
}

std::string buildTranslationRequest(const std::string& targetLanguage,
                                    const std::vector<std::string>& maskedLines) {
  Json lines = Json::array();
  for (size_t i = 0; i < maskedLines.size(); ++i) {
    // Ids are positions within this request and start at 0 each time, so answers must be matched
    // to the same list of lines.
    lines.push_back({{"id", i}, {"text", maskedLines[i]}});
  }
  // Invalid UTF-8 is replaced, because the JSON library's default is to throw on it.
  return "Target language: " + targetLanguage + "\nLines (JSON):\n" +
         lines.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string translationSystemPrompt(const std::string& targetLanguage) {
  return "You translate short video captions (subtitles) into " + targetLanguage +
         ".\n- Translate every line on its own, keeping its meaning and casual spoken tone; keep "
         "lines short.\n- Never merge, split, drop or reorder lines; answer with the same ids.\n- "
         "Tokens like \u27e60\u27e7 are protected terms (brand names, hashtags, handles, links): "
         "copy them exactly, in a natural position.\n- Do not translate brand or product names, "
         "people's names, or hashtags.\n- Output only the translation, no notes.";
}

std::map<int, std::string> parseTranslatedLines(const Json& answer, size_t lineCount) {
  std::map<int, std::string> lines;
  if (!answer.is_object()) return lines;
  auto list = answer.find("lines");
  if (list == answer.end() || !list->is_array()) return lines;
  for (const Json& entry : *list) {
    if (!entry.is_object()) continue;
    auto id = entry.find("id");
    auto text = entry.find("text");
    if (id == entry.end() || !id->is_number() || text == entry.end() || !text->is_string()) {
      continue;
    }
    double number = id->get<double>();
    // The bounds are checked before the cast, as converting an out-of-range double to int is
    // undefined. The negated comparison also rejects NaN.
    if (!(number >= 0) || number >= static_cast<double>(lineCount) ||
        number > std::numeric_limits<int>::max()) {
      continue;
    }
    std::string clean = trimWhiteSpace(text->get<std::string>());
    if (clean.empty()) continue;
    // For a repeated id the last usable text wins; a blank one was skipped above and does not
    // erase an earlier translation.
    lines[static_cast<int>(number)] = std::move(clean);
  }
  return lines;
}

std::vector<std::string> cleanKeywords(const std::vector<std::string>& proposed) {
  std::vector<std::string> keywords;
  for (const std::string& keyword : proposed) {
    std::string clean = trimWhiteSpace(keyword);
    // GLib's lower-casing expects valid UTF-8, so a keyword that is not valid keeps its case.
    if (g_utf8_validate(clean.data(), static_cast<gssize>(clean.size()), nullptr)) {
      gchar* lower = g_utf8_strdown(clean.data(), static_cast<gssize>(clean.size()));
      clean = lower;
      g_free(lower);
    }
    // A phrase is dropped whole, not split into words. Repeated keywords are kept.
    if (clean.empty() || clean.find_first_of(" \t\n\r") != std::string::npos) continue;
    keywords.push_back(std::move(clean));
  }
  return keywords;
}

}  // namespace tandrel
