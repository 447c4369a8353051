// Checks HTML handling from two sides: strings turned into display blocks by buildHtmlBlocks, and
// the parser and tag scanner on their own. The block tests build the expected tree with the small
// helpers and compare it whole, so a wrong gap, style or nesting fails as well as wrong text. The
// last test takes PCRE2 as the reference and requires the scanner to find the same tags at the
// same offsets. The code unit width has to be defined before pcre2.h is included, because it
// decides which functions names such as pcre2_match stand for.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <glib.h>
#include <gtest/gtest.h>
#include <pcre2.h>

#include <random>

#include "account/html_blocks.h"
#include "account/html_parser.h"

namespace tandrel {
namespace {

using Kind = HtmlBlock::Kind;

HtmlTextStyle bold() { return HtmlTextStyle{.bold = true}; }

HtmlSpan span(std::string text, HtmlTextStyle style = {}) {
  return HtmlSpan{std::move(text), style};
}

HtmlBlock para(std::vector<HtmlSpan> spans) {
  return HtmlBlockBuilder::paragraph(std::move(spans));
}

HtmlBlock column(std::vector<HtmlBlock> children) {
  return HtmlBlock{.kind = Kind::column, .children = std::move(children)};
}

// The resolver puts "R" before each address, so an expected source of "Rp.png" proves that the
// address went through it. Only the blocks are kept; the link table is checked in the next test.
std::vector<HtmlBlock> blocksOf(std::string_view html) {
  return buildHtmlBlocks(html, [](const std::string& url) { return "R" + url; }).blocks;
}

TEST(HtmlBlocks, TheRendererCasesMapToBlocks) {
  struct Case {
    std::string html;
    std::vector<HtmlBlock> blocks;
  };
  // The text "loose", which stands directly in the "ol", has no place in this expected list. The
  // number of an item is read before the item is added, so the first gets 0 + 1 = "1.".
  HtmlBlock list{.kind = Kind::list, .bottomGap = 10};
  for (const char* text : {"a", "b", "c"}) {
    list.children.push_back(HtmlBlock{.kind = Kind::listItem,
                                      .bottomGap = kHtmlListRowGap,
                                      .children = {para({span(text)})},
                                      .text = std::to_string(list.children.size() + 1) + "."});
  }
  // Entities are decoded once: "&amp;lt;" becomes "&lt;" and not "<", while the unknown "&copy;"
  // stays as written. In the last case text of blanks alone makes no paragraph, yet the "p" still
  // leaves an empty column.
  const Case cases[] = {
      // The end of the "p" closes the "b"; what follows is a new paragraph.
      {"<p>a <b>bold</p>after",
       {column({para({span("a "), span("bold", bold())})}), para({span("after")})}},
      // Unmatched end tags, the root's included, are ignored.
      {"x</em></root>y", {para({span("xy")})}},
      {"<P><B>x</B></P><STRONG>y</strong>",
       {column({para({span("x", bold())})}), para({span("y", bold())})}},
      {"a<br>b<br/>c<img src=\"p.png\"/>d<hr>e",
       {para({span("a\nb\nc")}),
        HtmlBlock{.kind = Kind::image, .bottomGap = 12, .source = "Rp.png"}, para({span("d")}),
        HtmlBlock{.kind = Kind::rule, .topGap = 8, .bottomGap = 8}, para({span("e")})}},
      // A single-quoted value is no tag: the text shows as written, unstyled.
      {"<a href='x'>link</a>", {para({span("<a href='x'>link")})}},
      {"&copy; &amp;lt; &lt;b&gt; &#34;&quot;&#39;&nbsp;&amp;",
       {para({span("&copy; &lt; <b> \"\"'\xC2\xA0&")})}},
      {"<ol>loose<li>a</li><li>b</li><li>c</li></ol>", {list}},
      {"  <p> </p>\n<b>\t</b><span></span> <br> ", {column({})}},
  };
  for (const auto& c : cases) EXPECT_EQ(blocksOf(c.html), c.blocks) << c.html;
}

TEST(HtmlBlocks, BlocksCarryTheirStylesGapsAndLinks) {
  const auto built = buildHtmlBlocks(
      "<h2>T <i>i</i></h2><h3>S</h3><ul><li><a href=\"/x\">go</a> <a>none</a></li></ul>"
      "<blockquote>q <code>c</code></blockquote><pre>l1\n<b>l2</b><br>l3</pre><li>solo</li>"
      "<img alt=\"no source\"><p><u>u</u><s>s</s><em>e</em><unknown>k</unknown></p>",
      [](const std::string& url) { return url.starts_with('/') ? "https://api" + url : url; });
  // The seven are two headings, the list, the quote, the "pre", the lone "li" as a plain paragraph
  // and the final "p". The image without a source adds no block.
  ASSERT_EQ(built.blocks.size(), 7u);
  const auto& h2 = built.blocks[0];
  EXPECT_EQ(h2.topGap, 8);
  EXPECT_EQ(h2.bottomGap, 6);
  EXPECT_EQ(h2.spans[0].style,
            (HtmlTextStyle{.size = HtmlTextStyle::Size::titleLarge, .bold = true}));
  EXPECT_TRUE(h2.spans[1].style.italic);
  EXPECT_EQ(built.blocks[1].spans[0].style.size, HtmlTextStyle::Size::titleMedium);
  const auto& row = built.blocks[2].children.at(0);
  EXPECT_EQ(row.text, "\u2022");
  EXPECT_EQ(row.children[0].spans[0].style.link, 0u);
  // Index 1 is the blank between the two links, so the second link is span 2. It has no address,
  // but still takes a slot in the table, with an empty string.
  EXPECT_EQ(row.children[0].spans[2].style.link, 1u);
  EXPECT_EQ(built.links, (std::vector<std::string>{"https://api/x", ""}));
  const auto& quote = built.blocks[3];
  EXPECT_EQ(quote.kind, Kind::quote);
  EXPECT_TRUE(quote.children[0].spans[0].style.secondary);
  EXPECT_TRUE(quote.children[0].spans[1].style.code);
  // Inside "pre" the written line break is kept, while the "br" adds nothing and the "b" leaves
  // only its text, hence "l2l3".
  EXPECT_EQ(built.blocks[4], (HtmlBlock{.kind = Kind::pre, .bottomGap = 10, .text = "l1\nl2l3"}));
  EXPECT_EQ(built.blocks[5], para({span("solo")}));
  const auto& styled = built.blocks[6].children.at(0).spans;
  ASSERT_EQ(styled.size(), 4u);
  EXPECT_TRUE(styled[0].style.underline);
  EXPECT_TRUE(styled[1].style.strike);
  // An unknown tag passes its text through in the default style.
  EXPECT_EQ(styled[3], span("k"));
}

TEST(HtmlParser, AttributesAndHostileInputStayBounded) {
  // Names are lower-cased and the last duplicate wins, so "a&amp;b" is gone. An attribute without
  // a value reads as empty, and entities in values are decoded.
  const auto root = parseHtml("<IMG SRC=\"a&amp;b\" src=\"last\" Data-X alt=\"&lt;\">");
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].attributes,
            (std::map<std::string, std::string>{{"src", "last"}, {"data-x", ""}, {"alt", "<"}}));

  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<blockquote>";
  deep += "x";
  const auto nested = parseHtml(deep);
  std::size_t depth = 0;
  // Follows the last child down and counts one step for each level. The final step reaches the
  // text, which has no children and ends the loop: 32 + 1 = 33.
  for (const HtmlNode* node = &nested; !node->children.empty(); node = &node->children.back())
    ++depth;
  EXPECT_EQ(depth, kHtmlMaxDepth + 1);  // 32 quotes, then the text
  EXPECT_EQ(htmlPlainText(nested), "x");

  std::string wide = "<p";
  for (int i = 0; i < 10000; ++i) wide += " data-a=\"v\"";
  wide += ">in";
  EXPECT_EQ(parseHtml(wide).children.at(0).tag, "p");

  // Over the cap the body is cut before a split character.
  std::string large(kHtmlMaxBytes - 1, 'a');
  // The first byte of the two-byte character is the last one under the cap and its second byte
  // falls outside, so the cut moves back by one.
  large += "\xC3\xA9tail";
  const auto cut = htmlPlainText(parseHtml(large));
  EXPECT_EQ(cut.size(), kHtmlMaxBytes - 1);

  // The explicit length is needed because a plain C string would end at the zero byte.
  const std::string dirty("a\0b\xFF<b>\xC3</b>", 10);
  const auto text = htmlPlainText(parseHtml(dirty));
  EXPECT_TRUE(g_utf8_validate(text.data(), gssize(text.size()), nullptr));
  EXPECT_EQ(text.find('\0'), std::string::npos);
}

// The scanner against PCRE2 running the pattern itself (bytes, ASCII \s)
// on random fragments made of the pattern's own characters.
TEST(HtmlParser, FindsTheTagsThePatternFinds) {
  const char* pattern = R"(<(/?)([a-zA-Z0-9]+)((?:\s+[a-zA-Z-]+(?:="[^"]*")?)*)\s*/?>)";
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0,
                                   &errorCode, &errorOffset, nullptr);
  ASSERT_NE(code, nullptr);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  std::mt19937 random(104);
  // Repeating a character makes it more likely to be picked: three "<" and two ">" give many
  // near-tags, which test the scanner harder than evenly spread bytes.
  const std::string alphabet = "<<<>>//==\"\"  \t\nabAZ09-'x&\xC3";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(1, 40);
  for (int round = 0; round < 200000; ++round) {
    std::string fragment;
    for (std::size_t i = length(random); i > 0; --i) fragment += alphabet[pick(random)];
    std::size_t from = 0;
    // Walks through all the matches in a fragment, each search starting where the last match
    // ended. The shortest match, such as "<a>", has three bytes, so the position moves on and the
    // loop ends.
    while (true) {
      const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(fragment.data()),
                                 fragment.size(), from, 0, data, nullptr);
      const auto mine = findHtmlTag(fragment, from);
      // A negative result means no match. Zero would mean too little room for the offsets, which
      // cannot happen with match data sized from the pattern.
      ASSERT_EQ(mine.has_value(), rc > 0) << fragment;
      if (!mine) break;
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
      ASSERT_EQ(mine->first, ovector[0]) << fragment;
      ASSERT_EQ(mine->second, ovector[1] - ovector[0]) << fragment;
      from = ovector[1];
    }
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
}

}  // namespace
}  // namespace tandrel
