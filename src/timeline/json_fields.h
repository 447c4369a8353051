#pragma once

#include <string_view>

#include "captions/caption_enums.h"
#include "color/color_enums.h"
#include "core/json_read.h"

namespace tandrel {

// Readers shared by the composition's records (see core/json_read.h for the
// strictness rules).

// The name tables of other folders' enumerations that the composition stores.
inline EnumNames<FilterPreset> enumNames(FilterPreset) { return filterPresetNames(); }
inline EnumNames<TextAnimation> enumNames(TextAnimation) { return textAnimationNames(); }

// A tolerant enumeration of this folder's tables: missing, not text or an
// unknown name gives the fallback.
template <class E>
E tolerantEnum(const Json& object, std::string_view key, E fallback) {
  return readEnumOr(object, key, enumNames(fallback), fallback);
}

// A strict enumeration: missing, not text or an unknown name throws.
template <class E>
E strictEnum(const Json& object, std::string_view key) {
  return requireEnum(object, key, enumNames(E{}));
}

// The value under `key` when it is an object; anything else gives nullptr
// (for sub-records that read as none from a value of another type).
inline const Json* objectOrNone(const Json& object, std::string_view key) {
  const Json* value = findValue(object, key);
  return value && value->is_object() ? value : nullptr;
}

}  // namespace tandrel
