#include "core/json_write.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

namespace tandrel {
namespace {

// The escape of each byte below 0x80 that needs one, as dump writes it.
const std::array<std::string_view, 128>& escapes() {
  static const auto table = [] {
    static std::array<std::array<char, 8>, 32> controls{};
    std::array<std::string_view, 128> t{};
    constexpr char kHex[] = "0123456789abcdef";
    for (int c = 0; c < 32; ++c) {
      controls[c] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      t[c] = std::string_view(controls[c].data(), 6);
    }
    t['\b'] = "\\b";
    t['\t'] = "\\t";
    t['\n'] = "\\n";
    t['\f'] = "\\f";
    t['\r'] = "\\r";
    t['"'] = "\\\"";
    t['\\'] = "\\\\";
    return t;
  }();
  return table;
}

// 1 for the bytes that need an escape, 2 for those of other UTF-8.
const std::array<unsigned char, 256>& byteKinds() {
  static const auto table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 32; ++c) t[c] = 1;
    t['"'] = 1;
    t['\\'] = 1;
    for (int c = 0x80; c < 256; ++c) t[c] = 2;
    return t;
  }();
  return table;
}

void writeString(const std::string& text, std::string& out) {
  const auto& kinds = byteKinds();
  const auto& table = escapes();
  const size_t start = out.size();
  out += '"';
  unsigned char seen = 0;
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const unsigned char kind = kinds[byte];
    if (kind == 0) continue;
    seen |= kind;
    if (kind == 2) continue;
    out.append(text, run, i - run);
    out += table[byte];
    run = i + 1;
  }
  out.append(text, run, text.size() - run);
  out += '"';
  // Other UTF-8 is copied as it is; text that is not UTF-8 goes through
  // dump, which refuses it. (g_utf8_validate also refuses a NUL, which is
  // escaped above and cannot be left in the text.)
  if ((seen & 2) != 0 && !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    out.resize(start);
    out += Json(text).dump();
  }
}

void writeValue(const Json& value, std::string& out, size_t depth) {
  const auto newLine = [&](size_t level) {
    out += '\n';
    out.append(level * 2, ' ');
  };
  if (value.is_object()) {
    if (value.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ',';
      first = false;
      newLine(depth + 1);
      writeString(key, out);
      out += ": ";
      writeValue(member, out, depth + 1);
    }
    newLine(depth);
    out += '}';
  } else if (value.is_array()) {
    if (value.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      newLine(depth + 1);
      writeValue(element, out, depth + 1);
    }
    newLine(depth);
    out += ']';
  } else if (value.is_string()) {
    writeString(value.get_ref<const std::string&>(), out);
  } else {
    out += value.dump();
  }
}

// The size of the text without indentation, to reserve once.
size_t textSizeHint(const Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().size() + 2;
  size_t size = 8;
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) size += key.size() + textSizeHint(member) + 16;
  } else if (value.is_array()) {
    for (const auto& element : value) size += textSizeHint(element) + 16;
  }
  return size;
}

}  // namespace

std::string indentedJsonText(const Json& value) {
  std::string out;
  out.reserve(textSizeHint(value) + textSizeHint(value) / 8);
  writeValue(value, out, 0);
  return out;
}

}  // namespace tandrel
