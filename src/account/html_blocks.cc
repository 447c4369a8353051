/*
 * Turns HTML into a list of display blocks plus the link targets their spans refer to. buildBlocks
 * sorts sibling nodes: block tags go to buildBlock, which calls buildBlocks again for nested
 * content, and the inline nodes between them are gathered into paragraphs. inlineSpans flattens an
 * inline subtree into styled text. Styles are copied before they are changed, so a tag affects
 * only its own subtree. The builder collects links across the whole run, so a span's link index
 * belongs to the list of that same builder.
 */
#include "account/html_blocks.h"

#include <glib.h>

namespace tandrel {
namespace {

// Tags not listed here are treated as inline. A tag added here also needs a branch in buildBlock,
// or it falls through to the "p" case and becomes a column.
bool isBlockTag(std::string_view tag) {
  for (std::string_view block :
       {"p", "h2", "h3", "ul", "ol", "li", "blockquote", "pre", "hr", "img"}) {
    if (tag == block) return true;
  }
  return false;
}

void appendSpan(std::vector<HtmlSpan>& out, std::string_view text, const HtmlTextStyle& style) {
  if (text.empty()) return;
  // Neighbouring text of equal style is joined, so "a", a tag without a style of its own around
  // "b", and "c" end as one span "abc".
  if (!out.empty() && out.back().style == style) {
    out.back().text += text;
  } else {
    out.push_back(HtmlSpan{std::string(text), style});
  }
}

}  // namespace

bool HtmlBlock::operator==(const HtmlBlock&) const = default;

// Empty text counts as blank. Malformed or cut-off UTF-8 counts as content, so it is not dropped.
// U+FEFF is tested separately because GLib does not class it as a space.
bool isBlankText(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == gunichar(-1) || c == gunichar(-2)) return false;
    if (!g_unichar_isspace(c) && c != 0xFEFF) return false;
    p = g_utf8_next_char(p);
  }
  return true;
}

HtmlBlock HtmlBlockBuilder::paragraph(std::vector<HtmlSpan> spans, int bottomGap) {
  return HtmlBlock{
      .kind = HtmlBlock::Kind::paragraph, .bottomGap = bottomGap, .spans = std::move(spans)};
}

// Turns the gathered inline nodes into one paragraph, or into nothing when every span is blank, as
// with the line breaks between two "p" tags. The run is emptied either way, ready for the next
// siblings.
void HtmlBlockBuilder::flush(std::vector<const HtmlNode*>& run, const HtmlTextStyle& style,
                             std::vector<HtmlBlock>& out) {
  if (run.empty()) return;
  std::vector<HtmlSpan> spans;
  for (const HtmlNode* node : run) inlineSpans(*node, style, spans);
  run.clear();
  for (const auto& span : spans) {
    if (!isBlankText(span.text)) {
      // Moves the vector that the loop is walking over, so the return has to follow at once.
      out.push_back(paragraph(std::move(spans)));
      return;
    }
  }
}

std::vector<HtmlBlock> HtmlBlockBuilder::buildBlocks(const std::vector<HtmlNode>& nodes,
                                                     const HtmlTextStyle& style) {
  std::vector<HtmlBlock> out;
  std::vector<const HtmlNode*> run;
  for (const auto& node : nodes) {
    if (node.tag && isBlockTag(*node.tag)) {
      // Flushing first keeps document order: text, a "p" and more text give a paragraph, a column
      // and a paragraph, the last one from the flush after the loop.
      flush(run, style, out);
      if (auto block = buildBlock(node, style)) out.push_back(std::move(*block));
    } else {
      run.push_back(&node);
    }
  }
  flush(run, style, out);
  return out;
}

std::optional<HtmlBlock> HtmlBlockBuilder::buildBlock(const HtmlNode& node,
                                                      const HtmlTextStyle& style) {
  using Kind = HtmlBlock::Kind;
  // Callers must pass an element, not text; buildBlocks has checked the tag.
  const std::string& tag = *node.tag;
  if (tag == "h2" || tag == "h3") {
    HtmlTextStyle heading = style;
    heading.size = tag == "h2" ? HtmlTextStyle::Size::titleLarge : HtmlTextStyle::Size::titleMedium;
    heading.bold = true;
    // buildSpans does not drop blank text, so an empty heading still yields a block with its gaps.
    HtmlBlock block = paragraph(buildSpans(node.children, heading), 6);
    block.topGap = 8;
    return block;
  }
  if (tag == "ul" || tag == "ol") {
    HtmlBlock list{.kind = Kind::list, .bottomGap = 10};
    int number = 0;
    for (const auto& child : node.children) {
      // Anything but "li" directly inside a list is skipped, white space included, and takes no
      // number, so the items still run 1., 2., 3.
      if (!child.is("li")) continue;
      ++number;
      list.children.push_back(
          HtmlBlock{.kind = Kind::listItem,
                    .bottomGap = kHtmlListRowGap,
                    .children = buildBlocks(child.children, style),
                    .text = tag == "ul" ? "\u2022" : std::to_string(number) + "."});
    }
    return list;
  }
  // Reached for an "li" that is not directly inside a list, since the loop above handles the
  // others; it gets no marker.
  if (tag == "li") return paragraph(buildSpans(node.children, style));
  if (tag == "blockquote") {
    HtmlTextStyle quoted = style;
    quoted.secondary = true;
    return HtmlBlock{
        .kind = Kind::quote, .bottomGap = 10, .children = buildBlocks(node.children, quoted)};
  }
  if (tag == "pre")
    return HtmlBlock{.kind = Kind::pre, .bottomGap = 10, .text = htmlPlainText(node)};
  if (tag == "hr") return HtmlBlock{.kind = Kind::rule, .topGap = 8, .bottomGap = 8};
  if (tag == "img") {
    const auto src = node.attributes.find("src");
    // An image without a source gives no block, yet the text before and after it is already split
    // into separate paragraphs.
    if (src == node.attributes.end() || src->second.empty()) return std::nullopt;
    const auto alt = node.attributes.find("alt");
    return HtmlBlock{.kind = Kind::image,
                     .bottomGap = 12,
                     .source = resolveUrl(src->second),
                     .alt = alt == node.attributes.end() ? "" : alt->second};
  }
  // "p"
  return HtmlBlock{.kind = Kind::column, .children = buildBlocks(node.children, style)};
}

std::vector<HtmlSpan> HtmlBlockBuilder::buildSpans(const std::vector<HtmlNode>& nodes,
                                                   const HtmlTextStyle& style) {
  std::vector<HtmlSpan> out;
  for (const auto& node : nodes) inlineSpans(node, style, out);
  return out;
}

void HtmlBlockBuilder::inlineSpans(const HtmlNode& node, const HtmlTextStyle& style,
                                   std::vector<HtmlSpan>& out) {
  if (node.isText()) {
    appendSpan(out, node.text, style);
    return;
  }
  const std::string& tag = *node.tag;
  if (tag == "br") {
    appendSpan(out, "\n", style);
    return;
  }
  HtmlTextStyle inner = style;
  if (tag == "strong" || tag == "b") {
    inner.bold = true;
  } else if (tag == "em" || tag == "i") {
    inner.italic = true;
  } else if (tag == "u") {
    inner.underline = true;
  } else if (tag == "s") {
    inner.strike = true;
  } else if (tag == "code") {
    inner.code = true;
  } else if (tag == "a") {
    const auto href = node.attributes.find("href");
    const std::string target = href == node.attributes.end() ? "" : href->second;
    // The size before the push is the index of the entry added next: the third link gets 2. A link
    // without a target adds an empty entry, so that its index still has a match.
    inner.link = links_.size();
    links_.push_back(target.empty() ? "" : resolveUrl(target));
  }
  // A tag without a branch above arrives here with its style unchanged, so its text is kept.
  for (const auto& child : node.children) inlineSpans(child, inner, out);
}

HtmlBlocks buildHtmlBlocks(std::string_view html, const HtmlUrlResolver& resolve) {
  const HtmlNode root = parseHtml(html);
  HtmlBlockBuilder builder(resolve);
  // The links are complete only after this call, so they are read afterwards.
  auto blocks = builder.buildBlocks(root.children, HtmlTextStyle{});
  return {std::move(blocks), builder.links()};
}

}  // namespace tandrel
