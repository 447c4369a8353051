/*
 * Fills named values into message text and picks plural wording. Both public fill functions run
 * fillInto, which copies the text character by character and, at an opening brace, tries a plain
 * placeholder first and a plural group second. A group is parsed by readPluralGroup, its number
 * read by wholeNumber and its branch picked by chooseBranch; the branch then goes through fillInto
 * again, appending to the same output. Parsed groups only view the text, so it must outlive them.
 */
#include "l10n/text_fill.h"

#include <cstdlib>
#include <optional>
#include <vector>

namespace tandrel {
namespace {

// Pairs names and values by position and stops at the shorter list, so a name without a value
// counts as unknown. The pointer leads into the caller's list and is valid only as long as that
// list.
const std::string* valueOfName(std::string_view name, std::initializer_list<std::string_view> names,
                               std::initializer_list<std::string> values) {
  auto value = values.begin();
  for (auto n = names.begin(); n != names.end() && value != values.end(); ++n, ++value) {
    if (*n == name) return &*value;
  }
  return nullptr;
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void skipBlanks(std::string_view text, size_t& i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t')) ++i;
}

struct PluralBranch {
  std::string_view selector;
  std::string_view body;
};

// A group returned by readPluralGroup has at least one branch; chooseBranch relies on that.
struct PluralGroup {
  std::string_view name;
  std::vector<PluralBranch> branches;
  size_t end = 0;  // one past the group's closing brace
};

// Reads "{name, plural, sel{body} sel{body} …}" starting at the opening
// brace; none when the text there is anything else.
std::optional<PluralGroup> readPluralGroup(std::string_view text, size_t open) {
  PluralGroup group;
  size_t i = open + 1;
  const size_t nameStart = i;
  while (i < text.size() && isNameChar(text[i])) ++i;
  if (i == nameStart) return std::nullopt;
  group.name = text.substr(nameStart, i - nameStart);
  skipBlanks(text, i);
  if (i >= text.size() || text[i] != ',') return std::nullopt;
  ++i;
  skipBlanks(text, i);
  constexpr std::string_view kPlural = "plural";
  if (text.substr(i, kPlural.size()) != kPlural) return std::nullopt;
  i += kPlural.size();
  skipBlanks(text, i);
  if (i >= text.size() || text[i] != ',') return std::nullopt;
  ++i;
  while (true) {
    skipBlanks(text, i);
    if (i >= text.size()) return std::nullopt;
    if (text[i] == '}') {
      group.end = i + 1;
      return group.branches.empty() ? std::nullopt : std::optional(group);
    }
    const size_t selectorStart = i;
    while (i < text.size() && (isNameChar(text[i]) || text[i] == '=')) ++i;
    if (i == selectorStart) return std::nullopt;
    const std::string_view selector = text.substr(selectorStart, i - selectorStart);
    skipBlanks(text, i);
    if (i >= text.size() || text[i] != '{') return std::nullopt;
    // Counts nested braces so that a branch may hold placeholders. For "other{{n} files}" the
    // depth goes 1, 2, 1, 0 and i ends one past the closing brace, hence the "- 1" in the body's
    // length, which gives "{n} files".
    const size_t bodyStart = ++i;
    int depth = 1;
    while (i < text.size() && depth > 0) {
      if (text[i] == '{') ++depth;
      if (text[i] == '}') --depth;
      ++i;
    }
    if (depth != 0) return std::nullopt;
    group.branches.push_back({selector, text.substr(bodyStart, i - 1 - bodyStart)});
  }
}

// The whole text must be used up: "12" gives 12, while "12 MB" and "" give none, and the group is
// then not replaced.
std::optional<long long> wholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return n;
}

std::string_view chooseBranch(const PluralGroup& group, std::string_view language, long long n) {
  const std::string exact = "=" + std::to_string(n);
  for (const auto& b : group.branches) {
    if (b.selector == exact) return b.body;
  }
  const std::string_view category = pluralCategory(language, n);
  for (const auto& b : group.branches) {
    if (b.selector == category) return b.body;
  }
  for (const auto& b : group.branches) {
    if (b.selector == "other") return b.body;
  }
  // Without an "other" branch the last one serves, so a number always gets some wording.
  return group.branches.back().body;
}

void fillInto(std::string& out, std::string_view text, std::string_view language,
              std::initializer_list<std::string_view> names,
              std::initializer_list<std::string> values, bool plurals) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      const size_t close = text.find('}', i + 1);
      if (close != std::string_view::npos) {
        if (const auto* value = valueOfName(text.substr(i + 1, close - i - 1), names, values)) {
          out += *value;
          i = close + 1;
          continue;
        }
      }
      if (plurals) {
        if (auto group = readPluralGroup(text, i)) {
          const auto* value = valueOfName(group->name, names, values);
          const auto n = value ? wholeNumber(*value) : std::nullopt;
          if (n) {
            // Recursion fills placeholders and nested groups inside the chosen branch. It works on
            // the message text, not on inserted values.
            fillInto(out, chooseBranch(*group, language, *n), language, names, values, true);
            i = group->end;
            continue;
          }
        }
      }
    }
    // An unmatched brace is copied alone and scanning goes on behind it, so known placeholders
    // further inside are still filled.
    out += text[i++];
  }
}

}  // namespace

std::string fillPlaceholders(std::string_view text, std::initializer_list<std::string_view> names,
                             std::initializer_list<std::string> values) {
  std::string out;
  out.reserve(text.size() + 32);
  fillInto(out, text, {}, names, values, false);
  return out;
}

// The sign is ignored. Arabic goes by the last two digits from 3 up: 103 gives "few", 111 "many"
// and 100 "other".
std::string_view pluralCategory(std::string_view language, long long n) {
  const long long a = n < 0 ? -n : n;
  if (language == "ar") {
    if (a == 0) return "zero";
    if (a == 1) return "one";
    if (a == 2) return "two";
    if (a % 100 >= 3 && a % 100 <= 10) return "few";
    if (a % 100 >= 11) return "many";
    return "other";
  }
  // 0 and 1 take the singular in French, Portuguese and Hindi.
  if (language == "fr" || language == "pt" || language == "hi") return a <= 1 ? "one" : "other";
  if (language == "en" || language == "es" || language == "nl") return a == 1 ? "one" : "other";
  // Indonesian, Malay and Chinese do not inflect for number.
  return "other";
}

std::string fillMessage(std::string_view text, std::string_view language,
                        std::initializer_list<std::string_view> names,
                        std::initializer_list<std::string> values) {
  std::string out;
  out.reserve(text.size() + 32);
  fillInto(out, text, language, names, values, true);
  return out;
}

}  // namespace tandrel
