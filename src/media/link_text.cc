/*
 * Finds web links in free text and counts them by platform. The text is cut at ASCII white space,
 * and each new piece that parses as a web link is kept.
 */
#include "media/link_text.h"

#include <unordered_set>

#include <glib.h>

#include "core/ascii_text.h"

namespace tandrel {
namespace {

// Independent of the locale, and fine with the negative char values that UTF-8 bytes can have.
bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

bool isWebLink(std::string_view text) {
  const std::string piece(trimAsciiWhiteSpace(text));
  if (piece.empty()) return false;
  GUri* uri = g_uri_parse(piece.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  const std::string scheme = asciiLowerCase(g_uri_get_scheme(uri));
  const char* host = g_uri_get_host(uri);
  const bool web = (scheme == "http" || scheme == "https") && host != nullptr &&
                   std::string_view(host).find('.') != std::string_view::npos;
  // The host points into the parsed URI, so it must not be used after this.
  g_uri_unref(uri);
  return web;
}

std::vector<std::string> linksInText(std::string_view text) {
  std::vector<std::string> links;
  // The views point into text, not into links, whose strings may move as the vector grows.
  std::unordered_set<std::string_view> seen;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isAsciiSpace(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !isAsciiSpace(text[i])) ++i;
    if (start == i) break;
    const std::string_view piece = text.substr(start, i - start);
    if (seen.contains(piece) || !isWebLink(piece)) continue;
    seen.insert(piece);
    links.emplace_back(piece);
  }
  return links;
}

std::map<SocialPlatform, int> countLinksByPlatform(const std::vector<std::string>& links) {
  std::map<SocialPlatform, int> counts;
  for (const auto& link : links) ++counts[platformOfUrl(link)];
  return counts;
}

}  // namespace tandrel
