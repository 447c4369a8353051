/*
 * Joins both parts around a dot in one buffer reserved at its final size.
 */
#include "core/enum_text.h"

namespace tandrel {

std::string enumText(std::string_view type, std::string_view name) {
  std::string text;
  text.reserve(type.size() + 1 + name.size());
  text.append(type).append(".").append(name);
  return text;
}

}  // namespace tandrel
