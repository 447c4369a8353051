/*
 * Looks up a JSON key and returns a reference whether or not it is there.
 */
#include "color/detail/value_or_null.h"

#include "core/json_read.h"

namespace tandrel::detail {

const Json& valueOrNull(const Json& object, std::string_view key) {
  // Static, so the returned reference stays valid after the call.
  static const Json null;
  const Json* value = findValue(object, key);
  return value ? *value : null;
}

}  // namespace tandrel::detail
