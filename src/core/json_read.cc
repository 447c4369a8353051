/*
 * Reads typed values out of parsed JSON and throws JsonReadError, naming the key, when the shape
 * is wrong. Key readers first check that they were given an object, then look the key up through
 * findKey, which treats null as missing, and pass what they find to a type check such as valueAs
 * or requireArray. Readers that return a reference or pointer do not copy, so the document must
 * outlive the result.
 */
#include "core/json_read.h"

#include <cmath>

namespace tandrel {

namespace {

[[noreturn]] void wrongType(std::string_view what, std::string_view expected, const Json& value) {
  throw JsonReadError("\"" + std::string(what) + "\" must be " + std::string(expected) + ", not " +
                      value.type_name());
}

// Callers check for an object first: find on another type gives end(), so a wrong container would
// pass for a missing key.
const Json* findKey(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

const Json& requireObject(const Json& json, std::string_view what) {
  if (!json.is_object()) wrongType(what, "an object", json);
  return json;
}

const Json& requireArray(const Json& json, std::string_view what) {
  if (!json.is_array()) wrongType(what, "an array", json);
  return json;
}

template <>
bool valueAs<bool>(const Json& value, std::string_view what) {
  if (!value.is_boolean()) wrongType(what, "a boolean", value);
  return value.get<bool>();
}

template <>
int64_t valueAs<int64_t>(const Json& value, std::string_view what) {
  if (value.is_number_integer()) {
    // The library stores a parsed non-negative integer as unsigned, so it can exceed the signed
    // range. 9223372036854775808 would wrap to a negative number in the conversion below, so it is
    // refused here.
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)) {
      wrongType(what, "a 64-bit integer", value);
    }
    return value.get<int64_t>();
  }
  wrongType(what, "an integer", value);
}

template <>
int valueAs<int>(const Json& value, std::string_view what) {
  const int64_t wide = valueAs<int64_t>(value, what);
  // 3000000000 passes the 64-bit check and stops here instead of wrapping in the cast.
  if (wide < INT32_MIN || wide > INT32_MAX) wrongType(what, "a 32-bit integer", value);
  return int(wide);
}

template <>
double valueAs<double>(const Json& value, std::string_view what) {
  if (!value.is_number()) wrongType(what, "a number", value);
  return value.get<double>();
}

template <>
std::string valueAs<std::string>(const Json& value, std::string_view what) {
  if (!value.is_string()) wrongType(what, "a string", value);
  return value.get<std::string>();
}

// A deep copy; findValue gives a pointer when a look is enough.
template <>
Json valueAs<Json>(const Json& value, std::string_view) {
  return value;
}

template <class T>
T requireKey(const Json& object, std::string_view key) {
  const Json* value = findKey(requireObject(object, key), key);
  if (!value) throw JsonReadError("missing required key \"" + std::string(key) + "\"");
  return valueAs<T>(*value, key);
}

template <class T>
T readOr(const Json& object, std::string_view key, T fallback) {
  const Json* value = findKey(requireObject(object, key), key);
  return value ? valueAs<T>(*value, key) : std::move(fallback);
}

template <class T>
std::optional<T> readOptional(const Json& object, std::string_view key) {
  const Json* value = findKey(requireObject(object, key), key);
  if (!value) return std::nullopt;
  return valueAs<T>(*value, key);
}

// The template bodies are in this source file, so each supported type is instantiated here.
// Another type needs a valueAs specialization and a line below, or its users will not link.
#define TANDREL_JSON_READERS(T)                            \
  template T requireKey<T>(const Json&, std::string_view); \
  template T readOr<T>(const Json&, std::string_view, T);  \
  template std::optional<T> readOptional<T>(const Json&, std::string_view);
TANDREL_JSON_READERS(bool)
TANDREL_JSON_READERS(int)
TANDREL_JSON_READERS(int64_t)
TANDREL_JSON_READERS(double)
TANDREL_JSON_READERS(std::string)
TANDREL_JSON_READERS(Json)
#undef TANDREL_JSON_READERS

int64_t truncatedAs(const Json& value, std::string_view what) {
  // Integers stay out of double, which would round many of those beyond 2^53.
  if (value.is_number_integer()) return valueAs<int64_t>(value, what);
  const double real = valueAs<double>(value, what);
  // Casting a real outside the int64_t range is undefined, so NaN, infinities and magnitudes from
  // 9.2e18, just under 2^63, are refused. -1.9 passes and becomes -1.
  if (!std::isfinite(real) || std::abs(real) >= 9.2e18) wrongType(what, "a time or count", value);
  return int64_t(real);
}

int64_t requireTruncated(const Json& object, std::string_view key) {
  const Json* value = findKey(requireObject(object, key), key);
  if (!value) throw JsonReadError("missing required key \"" + std::string(key) + "\"");
  return truncatedAs(*value, key);
}

int64_t truncatedOr(const Json& object, std::string_view key, int64_t fallback) {
  const Json* value = findKey(requireObject(object, key), key);
  return value ? truncatedAs(*value, key) : fallback;
}

const Json* findValue(const Json& object, std::string_view key) {
  return findKey(requireObject(object, key), key);
}

// The reserved room survives a move but not a copy, so fill the returned object itself.
Json reservedObject(std::size_t keys) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(keys);
  return object;
}

const Json& requireArrayKey(const Json& object, std::string_view key) {
  const Json* value = findKey(requireObject(object, key), key);
  if (!value) throw JsonReadError("missing required key \"" + std::string(key) + "\"");
  return requireArray(*value, key);
}

const Json& arrayOrEmpty(const Json& object, std::string_view key) {
  // Static, so that the reference returned for a missing key stays valid after the call.
  static const Json empty = Json::array();
  const Json* value = findKey(requireObject(object, key), key);
  return value ? requireArray(*value, key) : empty;
}

const Json& objectOrEmpty(const Json& object, std::string_view key) {
  static const Json empty = Json::object();
  const Json* value = findKey(requireObject(object, key), key);
  return value ? requireObject(*value, key) : empty;
}

// Unlike objectOrEmpty, this lets the caller tell a missing key from an empty object.
const Json* objectOrNull(const Json& object, std::string_view key) {
  const Json* value = findKey(requireObject(object, key), key);
  return value ? &requireObject(*value, key) : nullptr;
}

}  // namespace tandrel
