#include "captions/font_name.h"

#include <glib.h>

#include <cstdint>

#include "core/app_failure.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

[[noreturn]] void unreadable() { throw ValidationFailure(currentTexts().invalidFontFile()); }

// Big-endian reads that refuse to reach past the data.
class FontBytes {
 public:
  explicit FontBytes(std::string_view data) : data_(data) {}

  std::string_view slice(uint64_t offset, uint64_t length) const {
    if (offset > data_.size() || length > data_.size() - offset) unreadable();
    return data_.substr(offset, length);
  }
  uint32_t u16(uint64_t offset) const { return number(slice(offset, 2)); }
  uint32_t u32(uint64_t offset) const { return number(slice(offset, 4)); }

 private:
  static uint32_t number(std::string_view bytes) {
    uint32_t value = 0;
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
  }
  std::string_view data_;
};

std::u32string decodeUtf16Be(std::string_view bytes) {
  if (bytes.size() % 2 != 0) unreadable();
  std::u32string text;
  text.reserve(bytes.size() / 2);
  const auto unit = [&bytes](size_t i) {
    return (char32_t(static_cast<unsigned char>(bytes[i])) << 8) |
           static_cast<unsigned char>(bytes[i + 1]);
  };
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 2 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        text.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    text.push_back(u >= 0xD800 && u < 0xE000 ? char32_t(0xFFFD) : u);
  }
  return text;
}

std::u32string decodeLatin1(std::string_view bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  for (char c : bytes) text.push_back(static_cast<unsigned char>(c));
  return text;
}

bool isSpace(char32_t c) { return c == 0xFEFF || g_unichar_isspace(gunichar(c)); }

std::string trimmedUtf8(const std::u32string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  std::string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    char buffer[6];
    const gint n = g_unichar_to_utf8(gunichar(text[i]), buffer);
    out.append(buffer, size_t(n));
  }
  return out;
}

}  // namespace

std::optional<std::string> chooseFamilyName(const std::vector<FontNameRecord>& records) {
  std::optional<std::string> chosen;
  int chosenRank = -1;
  for (const FontNameRecord& record : records) {
    if (record.nameId != 1) continue;
    const bool utf16 = record.platformId == 0 || record.platformId == 3;
    std::string name =
        trimmedUtf8(utf16 ? decodeUtf16Be(record.bytes) : decodeLatin1(record.bytes));
    const int rank = record.platformId == 3 ? 1 : 0;
    if (name.empty() || rank <= chosenRank) continue;
    chosen = std::move(name);
    chosenRank = rank;
  }
  return chosen;
}

std::optional<std::string> fontFamilyName(std::string_view bytes) {
  const FontBytes font(bytes);
  font.slice(0, 12);  // the offset table
  const uint32_t tables = font.u16(4);
  std::optional<uint64_t> nameTable;
  for (uint32_t i = 0; i < tables && !nameTable; ++i) {
    const uint64_t record = 12 + 16 * uint64_t(i);
    const std::string_view tag = font.slice(record, 4);
    for (char c : tag) {
      if (static_cast<unsigned char>(c) > 0x7F) unreadable();
    }
    if (tag == "name") nameTable = font.u32(record + 8);
  }
  if (!nameTable) return std::nullopt;
  const uint64_t n = *nameTable;
  const uint32_t count = font.u16(n + 2);
  const uint64_t storage = n + font.u16(n + 4);
  std::vector<FontNameRecord> records;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t record = n + 6 + 12 * uint64_t(i);
    const auto nameId = int(font.u16(record + 6));
    if (nameId != 1) continue;
    records.push_back({int(font.u16(record)), nameId,
                       font.slice(storage + font.u16(record + 10), font.u16(record + 8))});
  }
  return chooseFamilyName(records);
}

}  // namespace tandrel
