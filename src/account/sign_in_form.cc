#include "account/sign_in_form.h"

#include <glib.h>

namespace tandrel {

std::string trimmedText(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && g_unichar_isspace(g_utf8_get_char_validated(begin, end - begin))) {
    begin = g_utf8_next_char(begin);
  }
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !g_unichar_isspace(g_utf8_get_char_validated(last, end - last))) break;
    end = last;
  }
  return {begin, static_cast<std::size_t>(end - begin)};
}

bool isValidSignInEmail(std::string_view email) {
  if (!g_utf8_validate(email.data(), static_cast<gssize>(email.size()), nullptr)) return false;
  // Positions in characters, as the pattern counts them.
  std::size_t count = 0;
  std::size_t at = 0;
  bool seenAt = false;
  std::size_t lastDot = 0;
  bool seenDot = false;
  const char* end = email.data() + email.size();
  for (const char* p = email.data(); p < end; p = g_utf8_next_char(p), ++count) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_isspace(c)) return false;
    if (c == '@' && !seenAt && count >= 1) {
      seenAt = true;
      at = count;
    }
    if (c == '.') {
      seenDot = true;
      lastDot = count;
    }
  }
  // The first usable "@" leaves the most room for the dot after it; the
  // last dot is the best one as long as a character follows it.
  if (!seenAt || !seenDot) return false;
  if (lastDot + 1 >= count) {
    // The last dot ends the text: an earlier dot may still do.
    std::size_t index = 0;
    std::size_t best = 0;
    bool found = false;
    for (const char* p = email.data(); p < end; p = g_utf8_next_char(p), ++index) {
      if (*p == '.' && index + 1 < count) {
        best = index;
        found = true;
      }
    }
    if (!found) return false;
    lastDot = best;
  }
  return lastDot >= at + 2;
}

}  // namespace tandrel
