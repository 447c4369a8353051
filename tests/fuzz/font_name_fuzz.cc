#include <glib.h>

#include <string>

#include "captions/font_name.h"
#include "core/app_failure.h"
#include "fuzz_support.h"

// Any bytes: the reader names a family, finds none, or refuses the data
// with ValidationFailure; it never reads past the bytes (ASan) and a name
// it gives is trimmed, non-empty UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> family;
  try {
    family = fontFamilyName(bytes);
  } catch (const ValidationFailure&) {
    return 0;
  }
  if (!family) return 0;
  fuzz::require(!family->empty(), "a named family is not empty");
  fuzz::require(g_utf8_validate(family->data(), gssize(family->size()), nullptr), "UTF-8");
  fuzz::require(family->front() != ' ' && family->back() != ' ', "trimmed");
  return 0;
}
