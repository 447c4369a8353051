/*
 * Walks a widget tree and reports visible texts that match no message of the shown language but do
 * match one of another language. Matching rests on a catalogue built once from the raw texts of
 * ten languages: plural groups are expanded into one text per branch, then cut at their
 * placeholders into literal pieces. foreignTexts gathers the texts of a widget, checkedPieces
 * splits them, and messagesMatching looks each piece up, first in the shown language and then in
 * the others.
 */
#include "foreign_texts.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <array>
#include <map>

#include "support/ui/widgets.h"

namespace tandrel::testing {
namespace {

// The position in this list is the language index used throughout, so its order has to agree with
// languageIndex() and its length with the array sizes in Catalogue.
constexpr std::array<const char*, 10> kForeignTextLanguages{"ar", "en", "es", "fr", "hi",
                                                            "id", "ms", "nl", "pt", "zh"};

// A message text as literal pieces between its values.
struct TextPattern {
  int message;
  std::vector<std::string> pieces;  // one piece: a text without values
};

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every text a plural group can give: the text once per branch (a text has
// at most a few groups).
std::vector<std::string> pluralVariants(const std::string& text) {
  // Example: "{n, plural, one{1 file} other{{n} files}} left" gives "1 file left" and "{n} files
  // left".
  const size_t open = text.find(", plural,");
  if (open == std::string::npos) return {text};
  size_t start = text.rfind('{', open);
  if (start == std::string::npos) return {text};
  std::vector<std::string> bodies;
  // Nine is the length of ", plural,". Depth starts at 1 because the group's own brace is already
  // open, so a brace opened at depth 1 begins a branch and deeper ones belong to its body.
  size_t i = open + 9;
  int depth = 1;
  size_t bodyStart = 0;
  for (; i < text.size() && depth > 0; ++i) {
    if (text[i] == '{') {
      if (depth == 1) bodyStart = i + 1;
      ++depth;
    } else if (text[i] == '}') {
      --depth;
      if (depth == 1) bodies.push_back(text.substr(bodyStart, i - bodyStart));
    }
  }
  // An unbalanced group, or one without branches, stays in the text as it is.
  if (depth != 0 || bodies.empty()) return {text};
  std::vector<std::string> variants;
  for (const auto& body : bodies) {
    // Recursing on the rebuilt text expands further and nested groups, so two groups of two
    // branches give four texts.
    for (auto& rest : pluralVariants(text.substr(0, start) + body + text.substr(i))) {
      variants.push_back(std::move(rest));
    }
  }
  return variants;
}

// Cuts at each {name}: "Hi {a}!" gives "Hi " and "!", and "{a}" alone gives two empty pieces. A
// brace that does not enclose a plain name stays literal.
std::vector<std::string> piecesOf(const std::string& text) {
  std::vector<std::string> pieces{""};
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '{') {
      size_t j = i + 1;
      while (j < text.size() && isNameCharacter(text[j])) ++j;
      if (j > i + 1 && j < text.size() && text[j] == '}') {
        pieces.emplace_back();
        i = j + 1;
        continue;
      }
    }
    pieces.back() += text[i++];
  }
  return pieces;
}

// Enough fixed text to tell the message apart ("{a} · {b}" is not).
bool telling(const std::vector<std::string>& pieces) {
  int characters = 0;
  for (const auto& piece : pieces) {
    for (const char c : piece) characters += (c != ' ' && c != '\n') ? 1 : 0;
  }
  return characters >= 2;
}

// The first and last pieces are tied to the ends of the text; the middle ones must follow in order
// between them, each taken at its earliest place.
bool matches(const std::string& text, const std::vector<std::string>& pieces) {
  if (pieces.size() == 1) return text == pieces[0];
  if (!text.starts_with(pieces.front()) || !text.ends_with(pieces.back())) return false;
  // Keeps prefix and suffix from sharing characters: "aba" starts with "ab" and ends with "ba" but
  // has no room for both.
  if (text.size() < pieces.front().size() + pieces.back().size()) return false;
  size_t at = pieces.front().size();
  const size_t end = text.size() - pieces.back().size();
  for (size_t p = 1; p + 1 < pieces.size(); ++p) {
    if (pieces[p].empty()) continue;
    const size_t found = text.find(pieces[p], at);
    if (found == std::string::npos || found + pieces[p].size() > end) return false;
    at = found + pieces[p].size();
  }
  return true;
}

// Both arrays are indexed by language. Several messages can share one exact text, hence the list
// of message numbers.
struct Catalogue {
  // Per language: exact texts, and the patterns of texts with values.
  std::array<std::map<std::string, std::vector<int>>, 10> exact;
  std::array<std::vector<TextPattern>, 10> patterns;
};

// Built on the first call and kept for the life of the process, so later lookups reuse it.
const Catalogue& catalogue() {
  static const Catalogue* built = [] {
    auto* c = new Catalogue();
    for (size_t l = 0; l < kForeignTextLanguages.size(); ++l) {
      const auto texts = AppLocalizations::forLocale(kForeignTextLanguages[l]);
      for (int m = 0; m < AppLocalizations::kMessageCount; ++m) {
        for (const auto& variant : pluralVariants(texts.rawText(m))) {
          auto pieces = piecesOf(variant);
          if (pieces.size() == 1) {
            c->exact[l][pieces[0]].push_back(m);
          } else if (telling(pieces)) {
            c->patterns[l].push_back({m, std::move(pieces)});
          }
        }
      }
    }
    return c;
  }();
  return *built;
}

// Exact hits come before pattern hits, so the first number returned prefers a whole-text match.
std::vector<int> messagesMatching(const std::string& text, size_t language) {
  const auto& c = catalogue();
  std::vector<int> found;
  if (auto it = c.exact[language].find(text); it != c.exact[language].end()) found = it->second;
  for (const auto& pattern : c.patterns[language]) {
    if (matches(text, pattern.pieces)) found.push_back(pattern.message);
  }
  return found;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \n\t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \n\t") - first + 1);
}

// Returns the whole trimmed text followed by its parts. Each separator is applied to everything
// found so far, so "a • b · c" also yields "a • b" and "b · c", and a part can occur twice.
std::vector<std::string> checkedPieces(const std::string& text) {
  std::vector<std::string> pieces{trimmed(text)};
  for (const std::string separator : {" • ", " · ", "\n"}) {
    std::vector<std::string> next;
    for (const auto& piece : pieces) {
      size_t from = 0;
      for (size_t at; (at = piece.find(separator, from)) != std::string::npos;
           from = at + separator.size()) {
        next.push_back(trimmed(piece.substr(from, at - from)));
      }
      // from is above zero only if the separator was found; a piece without it is already in the
      // list.
      if (from > 0) next.push_back(trimmed(piece.substr(from)));
    }
    pieces.insert(pieces.end(), next.begin(), next.end());
  }
  return pieces;
}

// A widget keeps its own visible flag when a parent is hidden, so the whole chain has to be
// checked.
bool shownWithParents(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (!w->get_visible()) return false;
  }
  return true;
}

// GTK reports the type name for a widget that was given no name, so such names are passed over
// until the widget or an ancestor has one of its own.
std::string placeOf(Gtk::Widget& widget) {
  std::string place = G_OBJECT_TYPE_NAME(widget.gobj());
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    const std::string name = w->get_name();
    if (!name.empty() && !name.starts_with("Gtk") && !name.starts_with("gtkmm")) {
      return place + " in " + name;
    }
  }
  return place;
}

}  // namespace

std::vector<std::string> foreignTexts(Gtk::Widget& root, const AppLocalizations& shown,
                                      const std::vector<std::string>& skippedClasses,
                                      const std::vector<std::string>& names) {
  const size_t language = size_t(shown.languageIndex());
  std::vector<std::string> problems;
  for (Gtk::Widget* widget : allWidgets(root)) {
    if (!shownWithParents(*widget)) continue;
    const auto style = widget->get_style_context();
    if (std::any_of(skippedClasses.begin(), skippedClasses.end(),
                    [&](const std::string& name) { return style->has_class(name); })) {
      continue;
    }
    std::vector<std::string> texts;
    if (auto* label = dynamic_cast<Gtk::Label*>(widget)) texts.push_back(label->get_text());
    if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
      texts.push_back(entry->get_placeholder_text());
    }
    if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(widget)) {
      texts.push_back(combo->get_active_text());
    }
    if (auto* window = dynamic_cast<Gtk::Window*>(widget)) texts.push_back(window->get_title());
    if (widget->get_has_tooltip()) texts.push_back(widget->get_tooltip_text());
    for (const auto& text : texts) {
      for (const auto& piece : checkedPieces(text)) {
        // A piece that fits the shown language ends here, so words spelled alike in two languages
        // are not reported.
        if (piece.empty() || !messagesMatching(piece, language).empty()) continue;
        if (std::find(names.begin(), names.end(), piece) != names.end()) continue;
        for (size_t other = 0; other < kForeignTextLanguages.size(); ++other) {
          if (other == language) continue;
          bool reported = false;
          // One report per piece is enough: it names the first matching message of the first other
          // language that has one.
          for (const int message : messagesMatching(piece, other)) {
            const std::string& own = shown.rawText(message);
            problems.push_back("\"" + piece + "\" (" + placeOf(*widget) + ") is the " +
                               kForeignTextLanguages[other] + " text of \"" + own + "\"");
            reported = true;
            break;
          }
          if (reported) break;
        }
      }
    }
  }
  return problems;
}

}  // namespace tandrel::testing
