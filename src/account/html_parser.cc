#include "account/html_parser.h"

#include <glib.h>

#include <cstring>
#include <utility>

namespace tandrel {
namespace {

bool isHtmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isHtmlLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isTagNameChar(char c) { return isHtmlLetter(c) || (c >= '0' && c <= '9'); }
bool isAttributeNameChar(char c) { return isHtmlLetter(c) || c == '-'; }

std::string lowerHtmlName(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

// One matched tag: its parts as the pattern's three groups give them.
struct Tag {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool closing = false;
  std::string_view name{};
  std::string_view attributes{};
};

// The pattern matched at `at` (which holds '<'), without backtracking: no
// shorter name or white-space run could let a failed match succeed, since
// what follows them could then only be a character the pattern refuses
// there.
std::optional<Tag> matchTagAt(std::string_view s, std::size_t at) {
  Tag tag{.begin = at};
  std::size_t i = at + 1;
  if (i < s.size() && s[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const std::size_t nameStart = i;
  while (i < s.size() && isTagNameChar(s[i])) ++i;
  if (i == nameStart) return std::nullopt;
  tag.name = s.substr(nameStart, i - nameStart);
  const std::size_t attributesStart = i;
  // (?:\s+[a-zA-Z-]+(?:="[^"]*")?)*
  while (true) {
    std::size_t j = i;
    while (j < s.size() && isHtmlSpace(s[j])) ++j;
    if (j == i || j >= s.size() || !isAttributeNameChar(s[j])) break;
    while (j < s.size() && isAttributeNameChar(s[j])) ++j;
    if (j + 1 < s.size() && s[j] == '=' && s[j + 1] == '"') {
      const auto close = s.find('"', j + 2);
      // "=" can be matched by nothing else: the whole match fails.
      if (close == std::string_view::npos) return std::nullopt;
      j = close + 1;
    }
    i = j;
  }
  tag.attributes = s.substr(attributesStart, i - attributesStart);
  while (i < s.size() && isHtmlSpace(s[i])) ++i;
  if (i < s.size() && s[i] == '/') ++i;
  if (i >= s.size() || s[i] != '>') return std::nullopt;
  tag.end = i + 1;
  return tag;
}

std::optional<Tag> nextTag(std::string_view s, std::size_t from) {
  while (from < s.size()) {
    const void* found = std::memchr(s.data() + from, '<', s.size() - from);
    if (!found) return std::nullopt;
    const auto at = std::size_t(static_cast<const char*>(found) - s.data());
    if (auto tag = matchTagAt(s, at)) return tag;
    from = at + 1;
  }
  return std::nullopt;
}

// Valid UTF-8 without NUL: nothing taken from the body can end a C string
// early or upset Pango. Invalid sequences and NUL become U+FFFD.
std::string cleanText(std::string text) {
  if (text.find('\0') == std::string::npos &&
      g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
    return text;
  }
  std::string out;
  std::size_t start = 0;
  while (true) {
    const auto nul = text.find('\0', start);
    const std::size_t end = nul == std::string::npos ? text.size() : nul;
    gchar* part = g_utf8_make_valid(text.data() + start, gssize(end - start));
    out += part;
    g_free(part);
    if (nul == std::string::npos) break;
    out += "\xEF\xBF\xBD";
    start = nul + 1;
  }
  return out;
}

std::string decodedText(std::string_view raw) { return cleanText(decodeHtmlEntities(raw)); }

// ([a-zA-Z-]+)(?:="([^"]*)")? over the attribute text; the last of a
// repeated name wins.
std::map<std::string, std::string> readAttributes(std::string_view text) {
  std::map<std::string, std::string> attributes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isAttributeNameChar(text[i])) {
      ++i;
      continue;
    }
    const std::size_t nameStart = i;
    while (i < text.size() && isAttributeNameChar(text[i])) ++i;
    std::string name = lowerHtmlName(text.substr(nameStart, i - nameStart));
    std::string value;
    if (i + 1 < text.size() && text[i] == '=' && text[i + 1] == '"') {
      const auto close = text.find('"', i + 2);
      if (close != std::string_view::npos) {
        value = decodedText(text.substr(i + 2, close - i - 2));
        i = close + 1;
      }
    }
    attributes[std::move(name)] = std::move(value);
  }
  return attributes;
}

bool isVoidTag(std::string_view tag) { return tag == "br" || tag == "img" || tag == "hr"; }

// The input cut to kHtmlMaxBytes, not inside a UTF-8 sequence.
std::string_view capped(std::string_view html) {
  if (html.size() <= kHtmlMaxBytes) return html;
  std::size_t end = kHtmlMaxBytes;
  while (end > 0 && (static_cast<unsigned char>(html[end]) & 0xC0) == 0x80) --end;
  return html.substr(0, end);
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> findHtmlTag(std::string_view html,
                                                               std::size_t from) {
  auto tag = nextTag(html, from);
  if (!tag) return std::nullopt;
  return std::make_pair(tag->begin, tag->end - tag->begin);
}

std::string decodeHtmlEntities(std::string_view text) {
  std::string out(text);
  if (out.find('&') == std::string::npos) return out;
  const std::pair<std::string_view, std::string_view> replacements[] = {
      {"&lt;", "<"},  {"&gt;", ">"},          {"&#34;", "\""}, {"&quot;", "\""},
      {"&#39;", "'"}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"},
  };
  for (const auto& [entity, replacement] : replacements) {
    std::string next;
    next.reserve(out.size());
    std::size_t start = 0;
    while (true) {
      const auto found = out.find(entity, start);
      if (found == std::string::npos) break;
      next.append(out, start, found - start);
      next += replacement;
      start = found + entity.size();
    }
    next.append(out, start, std::string::npos);
    out = std::move(next);
  }
  return out;
}

HtmlNode parseHtml(std::string_view input) {
  const std::string_view html = capped(input);
  HtmlNode root{.tag = "root"};
  // Open elements, the root first; pointers stay valid because a node's
  // children only grow while it is on top, and nodes below the top are
  // never appended to while something above them is open.
  std::vector<HtmlNode*> open{&root};
  auto addText = [&open](std::string_view raw) {
    if (raw.empty()) return;
    open.back()->children.push_back(HtmlNode{.text = decodedText(raw)});
  };
  std::size_t position = 0;
  while (auto tag = nextTag(html, position)) {
    addText(html.substr(position, tag->begin - position));
    position = tag->end;
    std::string name = lowerHtmlName(tag->name);
    if (tag->closing) {
      for (std::size_t i = open.size(); i-- > 1;) {
        if (*open[i]->tag == name) {
          open.resize(i);
          break;
        }
      }
      continue;
    }
    const bool isVoid = isVoidTag(name);
    if (!isVoid && open.size() > kHtmlMaxDepth) continue;
    auto& children = open.back()->children;
    children.push_back(
        HtmlNode{.tag = std::move(name), .attributes = readAttributes(tag->attributes)});
    if (!isVoid) open.push_back(&children.back());
  }
  addText(html.substr(position));
  return root;
}

std::string htmlPlainText(const HtmlNode& node) {
  if (node.isText()) return node.text;
  std::string out;
  for (const auto& child : node.children) out += htmlPlainText(child);
  return out;
}

}  // namespace tandrel
