#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/html_parser.h"

// The fixed mapping from an announcement body's tags to text styles and
// blocks; the HTML view turns the blocks into widgets.

namespace tandrel {

struct HtmlTextStyle {
  enum class Size { body, titleLarge, titleMedium };
  Size size = Size::body;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  // Monospace on the dark code background.
  bool code = false;
  // The secondary text colour (quotes).
  bool secondary = false;
  // Index of the link target in HtmlBlocks::links; none outside links.
  std::optional<std::size_t> link{};
  bool operator==(const HtmlTextStyle&) const = default;
};

struct HtmlSpan {
  std::string text{};
  HtmlTextStyle style{};
  bool operator==(const HtmlSpan&) const = default;
};

struct HtmlBlock {
  enum class Kind { paragraph, column, list, listItem, quote, pre, rule, image };
  Kind kind = Kind::paragraph;
  // Pixels above and below the block.
  int topGap = 0;
  int bottomGap = 0;
  // paragraph
  std::vector<HtmlSpan> spans{};
  // column, quote, list (its items), listItem (the item's blocks)
  std::vector<HtmlBlock> children{};
  // pre: the text; listItem: the marker ("•", or the number and ".")
  std::string text{};
  // image: the resolved source and its label
  std::string source{};
  std::string alt{};
  bool operator==(const HtmlBlock&) const;
};

// Below each row of a list.
inline constexpr int kHtmlListRowGap = 4;
inline constexpr int kHtmlMarkerWidth = 26;

// Resolves an image source or a link target (the page puts the API base in
// front of "/" paths).
using HtmlUrlResolver = std::function<std::string(const std::string&)>;

// Builds the blocks of one body; the link targets found on the way are
// kept, resolved, in `links` (an empty target stays empty: a link that does
// nothing).
class HtmlBlockBuilder {
 public:
  explicit HtmlBlockBuilder(HtmlUrlResolver resolve) : resolve_(std::move(resolve)) {}

  // Inline nodes gather into runs; each block tag ends the run before it.
  // A run whose text is blank adds nothing; else one paragraph (gap 10).
  std::vector<HtmlBlock> buildBlocks(const std::vector<HtmlNode>& nodes,
                                     const HtmlTextStyle& style);
  // One block element's block; none for an image without a source.
  std::optional<HtmlBlock> buildBlock(const HtmlNode& node, const HtmlTextStyle& style);
  // The spans of the nodes, neighbours of one style joined.
  std::vector<HtmlSpan> buildSpans(const std::vector<HtmlNode>& nodes, const HtmlTextStyle& style);
  void inlineSpans(const HtmlNode& node, const HtmlTextStyle& style, std::vector<HtmlSpan>& out);
  static HtmlBlock paragraph(std::vector<HtmlSpan> spans, int bottomGap = 10);
  std::string resolveUrl(const std::string& url) const { return resolve_ ? resolve_(url) : url; }

  const std::vector<std::string>& links() const { return links_; }

 private:
  void flush(std::vector<const HtmlNode*>& run, const HtmlTextStyle& style,
             std::vector<HtmlBlock>& out);

  HtmlUrlResolver resolve_;
  std::vector<std::string> links_;
};

// A body parsed and built in the base style.
struct HtmlBlocks {
  std::vector<HtmlBlock> blocks;
  std::vector<std::string> links;
};
HtmlBlocks buildHtmlBlocks(std::string_view html, const HtmlUrlResolver& resolve);

// True when the text holds nothing but white space (Unicode's, as trimming
// counts it).
bool isBlankText(std::string_view text);

}  // namespace tandrel
