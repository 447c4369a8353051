/*
 * Builds tiny fonts in memory and checks which family name is read from them, or that unreadable
 * data ends in a ValidationFailure. be16 and be32 supply the byte order, utf16 the name strings,
 * and fontWith joins them into a table directory, a dummy head table and a name table. The
 * table-driven cases go through both fontFamilyName on bytes and fontFileFamilyName on a file, so
 * the two must agree. The tests that damage a font patch fixed offsets, which hold only for the
 * layout fontWith produces.
 */
#include "captions/font_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// Keeps the low 16 bits, high byte first, so 0x1234 becomes 0x12 0x34; a larger value loses its
// upper bits without notice.
std::string be16(uint32_t v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

std::string utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += be16(static_cast<unsigned char>(c));
  return out;
}

struct Record {
  int platform;
  int nameId;
  std::string bytes;
};

// A font of a "head" stand-in and a name table holding the records.
std::string fontWith(const std::vector<Record>& records) {
  std::string storage;
  std::string entries;
  for (const Record& r : records) {
    // The string offset is the storage size before this record's bytes are appended, so the entry
    // has to be built first. Two records of 8 bytes get offsets 0 and 8.
    entries += be16(r.platform) + be16(r.platform == 3 ? 1 : 0) + be16(0) + be16(r.nameId) +
               be16(r.bytes.size()) + be16(storage.size());
    storage += r.bytes;
  }
  // The storage offset counts from the start of the name table: 6 header bytes plus 12 per record,
  // so 18 for one record.
  const std::string name =
      be16(0) + be16(records.size()) + be16(6 + entries.size()) + entries + storage;
  // A 12-byte header and two 16-byte directory entries put head at 44 and, after its 8 bytes, name
  // at 52.
  const uint32_t headAt = 12 + 2 * 16;
  const std::string head(8, '\0');
  return be32(0x00010000) + be16(2) + be16(32) + be16(1) + be16(0) +  // directory
         "head" + be32(0) + be32(headAt) + be32(head.size()) +        //
         "name" + be32(0) + be32(headAt + head.size()) + be32(name.size()) + head + name;
}

// The same bytes read from a file, piece by piece.
std::optional<std::string> fromFile(const std::string& bytes) {
  testing::TempDir dir;
  testing::writeFile(dir / "font.ttf", bytes);
  return fontFileFamilyName(dir / "font.ttf");
}

TEST(FontFamilyName, ReadsTheFamilyRecord) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> family;
  } cases[] = {
      {"Windows wins over an earlier Mac record",
       fontWith({{1, 1, "Mac Name"}, {3, 1, utf16("Win Name")}}), "Win Name"},
      {"the first Windows record wins", fontWith({{3, 1, utf16("First")}, {3, 1, utf16("Second")}}),
       "First"},
      {"Mac only, Latin-1", fontWith({{1, 1, "Caf\xE9"}}), "Caf\xC3\xA9"},
      {"Unicode platform is UTF-16", fontWith({{0, 1, utf16("Uni")}}), "Uni"},
      {"blank records are skipped, others trimmed",
       fontWith({{3, 1, utf16("   ")}, {1, 1, "  Fallback \t"}}), "Fallback"},
      {"only name id 1 counts", fontWith({{3, 4, utf16("Full Name")}, {3, 2, utf16("Bold")}}),
       std::nullopt},
      {"control characters are dropped", fontWith({{1, 1, std::string("Ma\0c\n", 5)}}), "Mac"},
      {"a surrogate pair", fontWith({{3, 1, be16(0xD83D) + be16(0xDE00) + utf16("x")}}),
       "\xF0\x9F\x98\x80x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fontFamilyName(c.bytes), c.family) << c.what;
    EXPECT_EQ(fromFile(c.bytes), c.family) << c.what;
  }

  std::string noName = fontWith({});
  // Byte 28 is the tag of the second directory entry. The font stays well formed but has no name
  // table, which gives no family instead of an error.
  noName.replace(28, 4, "post");
  EXPECT_EQ(fontFamilyName(noName), std::nullopt);
}

TEST(FontFamilyName, RefusesDataItCannotRead) {
  const std::string good = fontWith({{3, 1, utf16("Name")}});
  std::string manyTables = good;  // and none of them "name"
  // Forty entries would need 12 + 40 * 16 = 652 bytes, far more than this font has.
  manyTables.replace(4, 2, be16(40));
  manyTables.replace(28, 4, "post");
  std::string longString = good;
  longString.replace(44 + 8 + 6 + 8, 2, be16(200));  // the record's length
  std::string nonAsciiTag = good;
  nonAsciiTag[12] = char(0xC3);
  std::string nameTablePastEnd = good;
  // The name entry's offset field lies 8 bytes after its tag, behind the checksum.
  nameTablePastEnd.replace(28 + 8, 4, be32(1u << 30));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"10 bytes", std::string(10, '\0')},
      {"a directory past the end", manyTables},
      {"a string past the end", longString},
      {"a name table past the end", nameTablePastEnd},
      {"odd-length UTF-16", fontWith({{3, 1, "abc"}})},
      {"a tag that is not ASCII", nonAsciiTag},
  };
  for (const auto& c : cases) {
    // A copy of exactly the bytes, so a read past them is caught under ASan.
    const std::vector<char> exact(c.bytes.begin(), c.bytes.end());
    EXPECT_THROW(fontFamilyName({exact.data(), exact.size()}), ValidationFailure) << c.what;
    EXPECT_THROW(fromFile(c.bytes), ValidationFailure) << c.what;
  }
  EXPECT_EQ(fontFamilyName(good), "Name");
}

TEST(FontFamilyName, ShippedFontsNameTheirFaces) {
  const std::filesystem::path fonts = std::filesystem::path(TANDREL_SOURCE_DIR) / "assets/fonts";
  struct Case {
    const char* file;
    const char* family;
  } cases[] = {
      {"Montserrat-700.ttf", "Montserrat"},
      {"Montserrat-800.ttf", "Montserrat ExtraBold"},
      {"Inter-900.ttf", "Inter Black"},
      {"TitanOne-400.ttf", "Titan One"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fontFamilyName(testing::readFile(fonts / c.file)), c.family) << c.file;
    EXPECT_EQ(fontFileFamilyName(fonts / c.file), c.family) << c.file;
  }
}

}  // namespace
}  // namespace tandrel
