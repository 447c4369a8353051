/*
 * Trims a text by moving two pointers inwards over whole UTF-8 characters, then copies what lies
 * between.
 */
#include "core/trim_white_space.h"

#include <glib.h>

namespace tandrel {

std::string trimWhiteSpace(std::string_view text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // The character functions below require valid UTF-8, so this check must come first.
  if (!g_utf8_validate(begin, static_cast<gssize>(text.size()), nullptr)) return std::string(text);
  while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) {
    begin = g_utf8_next_char(begin);
  }
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !g_unichar_isspace(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

}  // namespace tandrel
