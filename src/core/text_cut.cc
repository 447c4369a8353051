#include "core/text_cut.h"

namespace tandrel {

std::string_view firstCharacters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return text;
}

std::string shortenWithEllipsis(std::string_view text, std::size_t count) {
  const std::string_view kept = firstCharacters(text, count);
  if (kept.size() == text.size()) return std::string(text);
  return std::string(kept) + "\u2026";
}

}  // namespace tandrel
