/*
 * Finds a font's family name by walking the table directory to the name table and decoding the
 * strings there. Both public readers wrap their input in FontBytes, which checks each read against
 * the input's size, and pass it to familyIn. That gathers the family records as views into
 * FontBytes' memory, and chooseFamilyName decodes, trims and ranks them. The result owns its text,
 * so it outlives the views.
 */
#include "captions/font_name.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <fstream>
#include <system_error>

#include "core/app_failure.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

[[noreturn]] void unreadable() { throw ValidationFailure(currentTexts().invalidFontFile()); }

// Big-endian reads that refuse to reach past the data: bytes in memory, or
// a file read in windows as the reads reach them (a file's name table is
// mostly a small part of it). Views stay valid while the object lives.
class FontBytes {
 public:
  // One window spans all the data, so a slice that passes the bounds check is found there and the
  // null in_ is never used.
  explicit FontBytes(std::string_view data) : size_(data.size()) { windows_.push_back({0, data}); }
  FontBytes(std::istream& in, uint64_t size) : in_(&in), size_(size) {}

  std::string_view slice(uint64_t offset, uint64_t length) {
    // Compared by subtraction so that offset plus length cannot wrap: with size_ 100, offset 96
    // and length 8 fail because 8 > 4.
    if (offset > size_ || length > size_ - offset) unreadable();
    for (const Window& w : windows_) {
      if (offset >= w.start && offset - w.start + length <= w.bytes.size()) {
        return w.bytes.substr(offset - w.start, length);
      }
    }
    // Loads at least kWindow bytes, cut at the end of the input, so nearby small reads share one
    // file read. The check above keeps this no shorter than length.
    std::string& bytes =
        owned_.emplace_back(std::min(size_ - offset, std::max(length, kWindow)), '\0');
    in_->seekg(std::streamoff(offset));
    in_->read(bytes.data(), std::streamsize(bytes.size()));
    if (!*in_) throw std::system_error(errno, std::generic_category(), "cannot read font file");
    windows_.push_back({offset, bytes});
    return std::string_view(bytes).substr(0, length);
  }
  uint32_t u16(uint64_t offset) { return number(slice(offset, 2)); }
  uint32_t u32(uint64_t offset) { return number(slice(offset, 4)); }

 private:
  static constexpr uint64_t kWindow = 16384;
  struct Window {
    uint64_t start;
    std::string_view bytes;
  };
  static uint32_t number(std::string_view bytes) {
    uint32_t value = 0;
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
  }
  std::istream* in_ = nullptr;
  uint64_t size_;
  std::vector<Window> windows_;
  // A deque, because adding at its end leaves the existing strings in place; a vector would move
  // them and could break views into short ones.
  std::deque<std::string> owned_;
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
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        text.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A surrogate without its partner becomes U+FFFD, so the UTF-8 conversion is never given one.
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

// The text without control characters (a NUL would cut the name short in
// every C interface it is handed to), trimmed, as UTF-8.
std::string trimmedUtf8(std::u32string text) {
  // Done before trimming, so that spaces behind a control character at either end go too.
  std::erase_if(text, [](char32_t c) { return c < 0x20 || c == 0x7F; });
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
    // A Windows name (1) replaces another platform's (0), while the test below keeps the first of
    // equal rank. A blank name leaves the rank alone, so a later record can still win.
    const int rank = record.platformId == 3 ? 1 : 0;
    if (name.empty() || rank <= chosenRank) continue;
    chosen = std::move(name);
    chosenRank = rank;
  }
  return chosen;
}

namespace {

std::optional<std::string> familyIn(FontBytes& font) {
  font.slice(0, 12);  // the offset table
  const uint32_t tables = font.u16(4);
  std::optional<uint64_t> nameTable;
  for (uint32_t i = 0; i < tables && !nameTable; ++i) {
    // Table records follow the 12-byte header, 16 bytes apart: the third (i = 2) starts at 44 and
    // holds its table's offset at 52.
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
  // The string offsets in the records count from here, not from the start of the table.
  const uint64_t storage = n + font.u16(n + 4);
  std::vector<FontNameRecord> records;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t record = n + 6 + 12 * uint64_t(i);
    const auto nameId = int(font.u16(record + 6));
    // Skipped before its string is sliced, so bad bounds in an unrelated record do not reject the
    // font.
    if (nameId != 1) continue;
    const uint32_t platform = font.u16(record);
    const uint32_t length = font.u16(record + 8);
    const uint32_t offset = font.u16(record + 10);
    records.push_back({int(platform), nameId, font.slice(storage + offset, length)});
  }
  return chooseFamilyName(records);
}

}  // namespace

std::optional<std::string> fontFamilyName(std::string_view bytes) {
  FontBytes font(bytes);
  return familyIn(font);
}

std::optional<std::string> fontFileFamilyName(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
  FontBytes font(in, uint64_t(in.tellg()));
  return familyIn(font);
}

}  // namespace tandrel
