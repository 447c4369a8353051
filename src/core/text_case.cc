/*
 * Lower-cases by explicit length, since a string_view need not be zero-terminated, and frees
 * GLib's buffer after copying.
 */
#include "core/text_case.h"

#include <glib.h>

namespace tandrel {

std::string lowerCaseText(std::string_view text) {
  gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string result(lowered);
  g_free(lowered);
  return result;
}

}  // namespace tandrel
