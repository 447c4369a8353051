#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct pcre2_real_code_8 pcre2_code_8;

namespace tandrel {

// A PCRE2 pattern over UTF-8 text with Unicode properties (\p{L}, \s and
// \d of every script). Matching never recurses on the stack, so answers and
// user terms of any size are safe; invalid UTF-8 in the text simply does not
// match. Immutable once built; matching is thread-safe.
class PcrePattern {
 public:
  struct Match {
    size_t start = 0;
    size_t end = 0;
    // Byte ranges of the capture groups; {npos, npos} for one that took no part.
    std::vector<std::pair<size_t, size_t>> groups;
  };

  // Throws std::invalid_argument for a pattern that does not compile.
  explicit PcrePattern(std::string_view pattern, bool caseless = false);
  ~PcrePattern();
  PcrePattern(const PcrePattern&) = delete;
  PcrePattern& operator=(const PcrePattern&) = delete;

  // The text with every match, left to right and not overlapping, replaced
  // by what replacement gives for it.
  std::string replace(std::string_view text,
                      const std::function<std::string(const Match&)>& replacement) const;

  // The first match at or after byte `from`; none when there is none (also
  // when a matching limit is reached).
  std::optional<Match> find(std::string_view text, size_t from = 0) const;

  // The pattern source that matches literal exactly.
  static std::string quote(std::string_view literal);

 private:
  pcre2_code_8* code_ = nullptr;
};

}  // namespace tandrel
