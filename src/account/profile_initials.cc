#include "account/profile_initials.h"

#include <glib.h>

#include <string_view>

#include "account/sign_in_form.h"

namespace tandrel {
namespace {

bool separates(gunichar c) {
  return g_unichar_isspace(c) || c == '@' || c == '.' || c == '_' || c == '-';
}

}  // namespace

std::string profileInitials(const std::optional<AccountProfile>& profile) {
  if (!profile) return {};
  std::string text = trimmedText(profile->name);
  if (text.empty()) text = trimmedText(profile->email);
  // The g_utf8 calls below require valid UTF-8, so invalid text gives no initials.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
  std::string initials;
  int words = 0;
  bool inWord = false;
  for (const char* p = text.data(); p < text.data() + text.size() && words < 2;
       p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (separates(c)) {
      inWord = false;
      continue;
    }
    if (inWord) continue;
    inWord = true;
    ++words;
    // g_unichar_to_utf8 writes up to six bytes and no terminator, hence the explicit length.
    char buffer[6];
    const int length = g_unichar_to_utf8(g_unichar_toupper(c), buffer);
    initials.append(buffer, static_cast<std::size_t>(length));
  }
  return initials;
}

}  // namespace tandrel
