/*
 * Puts a backslash before special characters and blanks in two passes, and the second also doubles
 * the backslashes of the first, so a:b becomes a\\:b.
 */
#include "audio/filter_path.h"

namespace tandrel {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string escapeEach(std::string_view text, std::string_view special) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    if (isBlank(c) || special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string quoteFilterPath(std::string_view path) {
  return escapeEach(escapeEach(path, "\\':"), "\\'[],;");
}

}  // namespace tandrel
