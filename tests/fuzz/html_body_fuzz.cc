/*
 * Gives the same arbitrary text to the HTML parser and to the block builder, then walks both
 * results recursively, checking texts in each and the nesting depth of the parsed tree.
 */
#include <glib.h>

#include <string>

#include "account/html_blocks.h"
#include "account/html_parser.h"
#include "fuzz_support.h"

namespace {

using tandrel::HtmlBlock;
using tandrel::HtmlNode;

bool clean(const std::string& text) {
  return text.find('\0') == std::string::npos &&
         g_utf8_validate(text.data(), gssize(text.size()), nullptr);
}

// Returns the number of levels in the subtree, the node itself included: 1 for a leaf, 2 for a
// node whose children are leaves.
std::size_t checkNode(const HtmlNode& node) {
  tandrel::fuzz::require(clean(node.text), "texts are valid UTF-8 without NUL");
  for (const auto& [name, value] : node.attributes) {
    tandrel::fuzz::require(clean(value), "values are valid UTF-8 without NUL");
  }
  std::size_t depth = 0;
  for (const auto& child : node.children) depth = std::max(depth, checkNode(child));
  return depth + 1;
}

void checkBlock(const HtmlBlock& block) {
  for (const auto& span : block.spans) tandrel::fuzz::require(clean(span.text), "spans are clean");
  for (const auto& child : block.children) checkBlock(child);
}

}  // namespace

// Input: an announcement body. Parsing and building blocks never throw,
// nest at most 32 elements below the root, and keep every text clean.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const std::string_view html = fuzz::inputText(data, size);
  const HtmlNode root = parseHtml(html);
  // checkNode counts the root as a level too, so the bound has to lie above kHtmlMaxDepth.
  fuzz::require(checkNode(root) <= kHtmlMaxDepth + 2, "nesting is bounded");
  const auto built =
      buildHtmlBlocks(html, [](const std::string& url) { return "https://a.test" + url; });
  for (const auto& block : built.blocks) checkBlock(block);
  return 0;
}
