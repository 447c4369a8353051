#include "app/avatar_text.h"

#include <glib.h>

#include <cstdint>

namespace tandrel {

std::string avatarInitial(std::string_view name) {
  if (name.empty()) return "?";
  // A user-perceived character: the first code point with the combining
  // marks and joiners that follow it.
  const char* start = name.data();
  const char* end = start + name.size();
  if (!g_utf8_validate(start, static_cast<gssize>(name.size()), nullptr)) return "?";
  const char* p = g_utf8_next_char(start);
  bool joined = false;
  while (p < end) {
    const gunichar c = g_utf8_get_char(p);
    const auto type = g_unichar_type(c);
    const bool mark = type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_SPACING_MARK ||
                      type == G_UNICODE_ENCLOSING_MARK || (c >= 0xFE00 && c <= 0xFE0F) ||
                      (c >= 0x1F3FB && c <= 0x1F3FF);
    if (c == 0x200D) {
      joined = true;
    } else if (!mark && !joined) {
      break;
    } else {
      joined = false;
    }
    p = g_utf8_next_char(p);
  }
  gchar* upper = g_utf8_strup(start, p - start);
  std::string result(upper);
  g_free(upper);
  return result;
}

std::size_t avatarPaletteIndex(std::string_view name, std::size_t count) {
  // FNV-1a over the UTF-8 bytes: stable across runs and builds.
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return count == 0 ? 0 : static_cast<std::size_t>(hash % count);
}

}  // namespace tandrel
