/*
 * Compiles one PCRE2 pattern for UTF-8 text in the constructor and runs it in replace and find.
 * Both create their own match data per call, so they share only the compiled code, which matching
 * does not change. Positions in a Match are byte offsets into the searched text, and quote
 * prepares literal text to be put into a pattern.
 */
#include "ai/pcre_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>
#include <memory>
#include <stdexcept>

namespace tandrel {

PcrePattern::PcrePattern(std::string_view pattern, bool caseless) {
  // With PCRE2_MATCH_INVALID_UTF, broken bytes in the text just never match, where otherwise
  // pcre2_match would return an error and end the search.
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (caseless) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                        &error, &offset, nullptr);
  if (code_ == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw std::invalid_argument(reinterpret_cast<const char*>(message));
  }
  // JIT is an optimisation only: without it the interpreter runs.
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
}

PcrePattern::~PcrePattern() { pcre2_code_free(code_); }

std::string PcrePattern::replace(
    std::string_view text, const std::function<std::string(const Match&)>& replacement) const {
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
  auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  std::string out;
  size_t copied = 0;
  size_t from = 0;
  Match match;
  // The end position is tried too, so a pattern such as "$" can match there.
  while (from <= text.size()) {
    int count = pcre2_match(code_, subject, text.size(), from, 0, data.get(), nullptr);
    if (count < 0) break;  // no further match (or a matching limit): the rest stays
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    match.start = ovector[0];
    match.end = ovector[1];
    match.groups.clear();
    // count is one more than the highest group that took part, so later groups are absent here,
    // while find pads them.
    for (size_t i = 1; i < static_cast<size_t>(count); ++i) {
      match.groups.emplace_back(ovector[2 * i], ovector[(2 * i) + 1]);
    }
    out.append(text.substr(copied, match.start - copied));
    out += replacement(match);
    copied = match.end;
    // Without a forced step an empty match would repeat forever. In "é" (C3 A9) an empty match at
    // 0 moves from to 1, then past A9 to 2; copied stays 0, so the skipped bytes are still output.
    if (match.end > match.start) {
      from = match.end;
    } else {
      // An empty match: step over one whole character.
      from = match.end + 1;
      while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    }
  }
  out.append(text.substr(std::min(copied, text.size())));
  return out;
}

std::optional<PcrePattern::Match> PcrePattern::find(std::string_view text, size_t from) const {
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
  if (from > text.size()) return std::nullopt;
  const int count = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                                0, data.get(), nullptr);
  if (count < 0) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  Match match;
  match.start = ovector[0];
  match.end = ovector[1];
  // Groups after the last one that took part are left out of count.
  const size_t groups = pcre2_get_ovector_count(data.get());
  // Pads to the pattern's full group count: "(a)|(b)" on "a" gives count 2 but groups 3, so the
  // second entry is unset.
  for (size_t i = 1; i < groups; ++i) {
    if (i < static_cast<size_t>(count)) {
      match.groups.emplace_back(ovector[2 * i], ovector[(2 * i) + 1]);
    } else {
      match.groups.emplace_back(PCRE2_UNSET, PCRE2_UNSET);
    }
  }
  return match;
}

std::string PcrePattern::quote(std::string_view literal) {
  std::string out;
  for (char c : literal) {
    auto byte = static_cast<unsigned char>(c);
    // Letters and digits stay bare because a backslash could give them a meaning, as in "\d";
    // bytes from 0x80 up stay whole UTF-8 characters. "a.b" becomes "a\.b".
    if (byte < 0x80 && !std::isalnum(byte)) {
      // A backslash before any ASCII non-alphanumeric makes it literal,
      // also for a term that itself holds "\E".
      if (c == '\0') {
        out += "\\x{0}";
        continue;
      }
      out += '\\';
    }
    out += c;
  }
  return out;
}

}  // namespace tandrel
