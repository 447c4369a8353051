#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json_parse.h"
#include "core/json_read.h"

namespace tandrel::fuzz {

inline std::string_view inputText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A property of a parser that does not hold: stops the run, so libFuzzer keeps
// the input as a crash and the replay test fails.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

// Runs `read`; the documented failures of the JSON readers (JsonReadError,
// nlohmann's exceptions) reject the input and give false. Anything else
// escapes and counts as a crash.
template <class Fn>
bool readsWithoutError(Fn&& read) {
  try {
    read();
    return true;
  } catch (const JsonReadError&) {
  } catch (const nlohmann::json::exception&) {
  }
  return false;
}

// The value written to JSON text and read back, as a stored document is.
template <class T, class Write, class Read>
T reread(const T& value, Write&& write, Read&& read) {
  return read(parseJsonDocument(write(value).dump()));
}

// What reading back a written value must give: an equal value, or (for
// values whose writer leaves out fields that do not matter) a value that
// writes the same text.
enum class ReadBack { equal, sameText };

// Reads the input as a stored document with `read`. When it is accepted, the
// value must write and read back without error, as `readBack` says.
template <class Write, class Read>
void checkDocumentReader(std::string_view text, Write&& write, Read&& read,
                         ReadBack readBack = ReadBack::equal) {
  std::optional<decltype(read(Json()))> value;
  if (!readsWithoutError([&] { value = read(parseJsonDocument(text)); })) return;
  const auto again = reread(*value, write, read);
  if (readBack == ReadBack::equal) require(again == *value, "the written value reads back equal");
  require(write(again).dump() == write(*value).dump(), "the value read back writes the same text");
}

}  // namespace tandrel::fuzz
