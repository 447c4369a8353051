#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// A node of an announcement body: an element (lower-case tag, attributes
// with lower-case names and decoded values) or a text node (no tag).
struct HtmlNode {
  std::optional<std::string> tag{};
  std::map<std::string, std::string> attributes{};
  std::vector<HtmlNode> children{};
  std::string text{};

  bool isText() const { return !tag.has_value(); }
  bool is(std::string_view name) const { return tag && *tag == name; }
  bool operator==(const HtmlNode&) const = default;
};

// Bodies are cut to this many bytes (at a character boundary).
inline constexpr std::size_t kHtmlMaxBytes = std::size_t{256} << 10;
// No element is opened deeper than this below the root.
inline constexpr std::size_t kHtmlMaxDepth = 32;

// A tolerant parse under a "root" element. A tag is exactly what the
// pattern <(/?)([a-zA-Z0-9]+)((?:\s+[a-zA-Z-]+(?:="[^"]*")?)*)\s*/?> (\s
// being ASCII white space) matches, scanned from the left; anything else
// (comments, single-quoted or unquoted values, stray "<") stays text. An
// end tag closes the nearest open element of its name and everything above
// it (never the root; unmatched ones are ignored); "br", "img" and "hr" are
// never left open, and a self-closing slash changes nothing. A start tag
// that would open an element deeper than kHtmlMaxDepth is dropped (its
// content goes to the open element). Texts and values are decoded
// (decodeHtmlEntities) and made valid UTF-8 without NUL characters. Never
// throws on any input.
HtmlNode parseHtml(std::string_view html);

// Replaces, in this order: "&lt;", "&gt;", "&#34;", "&quot;", "&#39;",
// "&nbsp;" (U+00A0) and last "&amp;"; no other entity.
std::string decodeHtmlEntities(std::string_view text);

// A text node's text, or the texts of all an element's descendants joined.
std::string htmlPlainText(const HtmlNode& node);

// The position and length of the first tag at or after `from`, by the same
// scanner parseHtml uses; none when there is no more tag (for tests that
// hold it against the pattern).
std::optional<std::pair<std::size_t, std::size_t>> findHtmlTag(std::string_view html,
                                                               std::size_t from);

}  // namespace tandrel
