#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/json_fwd.h"

namespace tandrel {

// A stored document that does not have the expected shape: a required key is
// missing, a value has another type, or a strict enumeration name is unknown.
// The message names the key.
class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The object itself; throws JsonReadError when `json` is not an object.
// `what` names the value in the message.
const Json& requireObject(const Json& json, std::string_view what);
// The array itself; throws JsonReadError when `json` is not an array.
const Json& requireArray(const Json& json, std::string_view what);

// Strict readers of one key of an object. Supported T: bool, int, int64_t,
// double (any number), std::string, Json (any value).
// requireKey: the key must be present and not null, with the right type.
// readOr: a missing or null key gives the fallback; a wrong type throws.
// readOptional: a missing or null key gives nullopt; a wrong type throws.
template <class T>
T requireKey(const Json& object, std::string_view key);
template <class T>
T readOr(const Json& object, std::string_view key, T fallback);
template <class T>
std::optional<T> readOptional(const Json& object, std::string_view key);

// Integer fields that read any number and drop its fraction (toward zero);
// a value that is not a number throws.
int64_t truncatedAs(const Json& value, std::string_view what);
int64_t requireTruncated(const Json& object, std::string_view key);
int64_t truncatedOr(const Json& object, std::string_view key, int64_t fallback);

// The value under `key`, or nullptr when it is missing or null.
const Json* findValue(const Json& object, std::string_view key);

// An empty object with room for `keys` keys. An ordered object copies its
// values (deeply) each time it grows, because its keys are const: writers of
// objects holding large values reserve first.
Json reservedObject(std::size_t keys);

// The array under `key`: required, or empty when missing/null. A value of
// another type throws.
const Json& requireArrayKey(const Json& object, std::string_view key);
const Json& arrayOrEmpty(const Json& object, std::string_view key);
// The object under `key`, or a shared empty object when missing/null. A
// value of another type throws.
const Json& objectOrEmpty(const Json& object, std::string_view key);
// The object under `key`, or nullptr when missing/null. Another type throws.
const Json* objectOrNull(const Json& object, std::string_view key);

// Converts one value (an array element) with the same strictness.
template <class T>
T valueAs(const Json& value, std::string_view what);
template <>
bool valueAs<bool>(const Json& value, std::string_view what);
template <>
int valueAs<int>(const Json& value, std::string_view what);
template <>
int64_t valueAs<int64_t>(const Json& value, std::string_view what);
template <>
double valueAs<double>(const Json& value, std::string_view what);
template <>
std::string valueAs<std::string>(const Json& value, std::string_view what);
template <>
Json valueAs<Json>(const Json& value, std::string_view what);

// One table of stored names per enumeration: {value, name} pairs.
template <class E>
using EnumNames = std::span<const std::pair<E, std::string_view>>;

template <class E>
std::string_view enumName(EnumNames<E> names, E value) {
  for (const auto& [v, n] : names) {
    if (v == value) return n;
  }
  return {};
}

template <class E>
std::optional<E> enumFromName(EnumNames<E> names, std::string_view name) {
  for (const auto& [v, n] : names) {
    if (n == name) return v;
  }
  return std::nullopt;
}

// A strict enumeration: a missing key, a non-string or an unknown name throws.
template <class E>
E requireEnum(const Json& object, std::string_view key, EnumNames<E> names) {
  const auto name = requireKey<std::string>(object, key);
  if (auto value = enumFromName(names, name)) return *value;
  throw JsonReadError("unknown value \"" + name + "\" for \"" + std::string(key) + "\"");
}

// A strict enumeration that may be left out: missing or null gives the
// fallback, an unknown name or a non-string throws.
template <class E>
E readStrictEnumOr(const Json& object, std::string_view key, EnumNames<E> names, E fallback) {
  const auto name = readOptional<std::string>(object, key);
  if (!name) return fallback;
  if (auto value = enumFromName(names, *name)) return *value;
  throw JsonReadError("unknown value \"" + *name + "\" for \"" + std::string(key) + "\"");
}

// A tolerant enumeration: missing, null, a value that is not text or an
// unknown name gives the fallback.
template <class E>
E readEnumOr(const Json& object, std::string_view key, EnumNames<E> names, E fallback) {
  auto it = requireObject(object, key).find(key);
  if (it == object.end() || !it->is_string()) return fallback;
  return enumFromName(names, it->template get_ref<const std::string&>()).value_or(fallback);
}

}  // namespace tandrel
