/*
 * Checks reading and writing of .cube text. The reading tests start from one small identity table
 * and vary the text around it, comparing with a plain parse or with an error message. The writing
 * tests fix the exact layout, then send random tables through text and back and compare their
 * bits. Values that are not finite are refused on reading and replaced on writing, so both
 * directions are covered.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "color/lut3d.h"

namespace tandrel {
namespace {

// Eight entries of a 2-point LUT, red fastest: the corners of the cube.
const std::string kEightLines = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

// Returns the message of a format error, or nothing if the text was accepted. An exception of
// another type passes through and fails the test.
std::optional<std::string> errorOf(const std::string& text) {
  try {
    Lut3D::parseCube(text);
  } catch (const CubeFormatError& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

TEST(CubeFile, ReadsWhatFilesHold) {
  const std::string full =
      "TITLE \"x\"\n# comment\n\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n  LUT_3D_SIZE 2  \n" +
      kEightLines;
  // The same text with Windows line ends; a carriage return left on a line must not spoil its last
  // number or keyword.
  std::string crlf;
  for (char c : full) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const Lut3D plain = Lut3D::parseCube(full);
  EXPECT_EQ(plain.size, 2);
  // Two points per axis: 2 * 2 * 2 entries of three numbers.
  EXPECT_EQ(plain.data.size(), 24u);
  EXPECT_EQ(plain.data[3], 1.0f);
  EXPECT_TRUE(plain.hasDefaultDomain());
  EXPECT_EQ(Lut3D::parseCube(crlf), plain);
  // The bytes in this comment line are not valid UTF-8, and the file must still be read.
  EXPECT_EQ(Lut3D::parseCube("# made by \xA9 Studio \xE9t\xE9\nLUT_3D_SIZE 2\n" + kEightLines),
            plain);
  // A fourth number on a data line is ignored. substr(6) cuts the first line, "0 0 0" and its line
  // end, so the replacement keeps the count at eight.
  EXPECT_EQ(Lut3D::parseCube("LUT_3D_SIZE 2\n0 0 0 7\n" + kEightLines.substr(6)), plain);
  EXPECT_EQ(Lut3D::parseCube("LUT_3D_SIZE 2\n+0 .0 -0\n" + kEightLines.substr(6)).data[2], -0.0f);
  // The last size line counts, even after the data; size 9 would need 729 entries.
  EXPECT_EQ(Lut3D::parseCube("LUT_3D_SIZE 9\n" + kEightLines + "LUT_3D_SIZE 2\n"), plain);

  // The domain scales lookups wherever its lines stand; this table maps
  // 0xC08040 as the render's LUT filter does, to 96, 64, 31 (of 255).
  for (const std::string& text : {"DOMAIN_MAX 2 2 2\nLUT_3D_SIZE 2\n" + kEightLines,
                                  "LUT_3D_SIZE 2\n" + kEightLines + "DOMAIN_MAX 2 2 2\n"}) {
    // Over a domain of 0..2 the identity table halves each input, so 192, 128 and 64 become 96, 64
    // and 32.
    const Lut3D lut = Lut3D::parseCube(text);
    EXPECT_EQ(lut.domainMax, (std::array<double, 3>{2, 2, 2}));
    const Rgb out = lut.lookup({192 / 255.0, 128 / 255.0, 64 / 255.0});
    EXPECT_NEAR(out.r * 255, 96, 1e-9);
    EXPECT_NEAR(out.g * 255, 64, 1e-9);
    EXPECT_NEAR(out.b * 255, 32, 1e-9);
  }
}

TEST(CubeFile, RejectsWhatIsNoUsableLut) {
  const std::string size2 = "LUT_3D_SIZE 2\n";
  // The message for a table whose count does not fit its size. Replacing one good line by a line
  // that is no data leaves seven entries of eight.
  const std::string countFails = "Not a 3D .cube LUT (size 2)";
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // empty: any format error
  };
  // A line that begins like a number but holds a bad one is a format error, while a line that
  // begins with a word such as "NaN" is skipped and shows up only in the count. 3.5e38 fits a
  // double but exceeds the largest float, about 3.4e38.
  const std::vector<Case> cases = {
      {"a data line of two numbers", size2 + "0 0\n" + kEightLines.substr(6), countFails},
      {"a 1D file", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n", "Not a 3D .cube LUT (size 0)"},
      {"size 1", "LUT_3D_SIZE 1\n0 0 0\n", "Not a 3D .cube LUT (size 1)"},
      {"size 257", "LUT_3D_SIZE 257\n" + kEightLines, "Not a 3D .cube LUT (size 257)"},
      // 4194304³ × 3 wraps to 0 in 64 bits: an empty table must not pass.
      {"size 4194304 without data", "LUT_3D_SIZE 4194304\n", "Not a 3D .cube LUT (size 4194304)"},
      {"negative size", "LUT_3D_SIZE -2\n" + kEightLines, "Not a 3D .cube LUT (size -2)"},
      {"size without a number", "LUT_3D_SIZE\n" + kEightLines, ""},
      {"size with a fraction", "LUT_3D_SIZE 33.0\n" + kEightLines, ""},
      {"a word for a number", size2 + "0 zero 0\n" + kEightLines.substr(6), ""},
      {"a number with a tail", size2 + "0 0.5x 0\n" + kEightLines.substr(6), ""},
      {"nan among the numbers", size2 + "0 nan 0\n" + kEightLines.substr(6), ""},
      {"negative nan", size2 + "-nan 0 0\n" + kEightLines.substr(6), ""},
      {"inf", size2 + "0 0 inf\n" + kEightLines.substr(6), ""},
      {"-infinity", size2 + "-infinity 0 0\n" + kEightLines.substr(6), ""},
      {"beyond double range", size2 + "1e999 0 0\n" + kEightLines.substr(6), ""},
      {"beyond float range", size2 + "0 3.5e38 0\n" + kEightLines.substr(6), ""},
      {"a NaN line is no data line", size2 + "NaN 0 0\n" + kEightLines.substr(6), countFails},
      {"domain max not above min", "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 0 1\n" + size2 + kEightLines,
       ""},
      {"short domain line", "DOMAIN_MAX 1 1\n" + size2 + kEightLines, ""},
      {"nan domain", "DOMAIN_MAX 1 nan 1\n" + size2 + kEightLines, ""},
      {"empty text", "", "Not a 3D .cube LUT (size 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = errorOf(c.text);
    ASSERT_TRUE(message.has_value());
    // An empty message stands for cases whose wording is left open; they must still throw a
    // CubeFormatError.
    if (!c.message.empty()) {
      EXPECT_EQ(*message, c.message);
    }
  }
}

TEST(CubeFile, WritesTwelveDecimals) {
  Lut3D lut;
  lut.size = 2;
  lut.data.assign(24, 0.0f);
  // The float nearest to 0.1 prints as 0.100000001490 at twelve decimals, which the expected text
  // below spells out.
  lut.data[0] = 0.1f;
  lut.data[1] = 1.0f;
  lut.data[2] = -0.25f;
  const std::string text = lut.toCube();
  const std::string head =
      "# Quorvel colour grade\nLUT_3D_SIZE 2\n0.100000001490 1.000000000000 -0.250000000000\n"
      "0.000000000000 0.000000000000 0.000000000000\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.back(), '\n');
  // Two header lines and eight entries, each ended by a line break.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 8);
  // The default domain of 0..1 is not written.
  EXPECT_EQ(text.find("DOMAIN"), std::string::npos);
}

// Compares bytes because == on floats treats 0 and -0 as equal. The sizes are compared first so
// that memcmp stays within both buffers.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(CubeFile, WrittenLutsReadBackBitForBit) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(-0.5f, 1.5f);
  // At most 1.5 * 2^120 is about 2e36, still a finite float, while 2^-140 lies below the smallest
  // normal float.
  std::uniform_int_distribution<int> exponent(-140, 120);
  for (int size : {2, 17, 33}) {
    SCOPED_TRACE(size);
    Lut3D lut;
    lut.size = size;
    // The cast comes first so that the product is computed in size_t.
    lut.data.resize(static_cast<size_t>(size) * size * size * 3);
    for (size_t i = 0; i < lut.data.size(); ++i) {
      // Mostly ordinary grade outputs; every 7th value of any magnitude,
      // subnormals and values beyond 1e21 included.
      lut.data[i] = i % 7 == 0 ? std::ldexp(unit(random), exponent(random)) : unit(random);
    }
    const std::string text = lut.toCube();
    // Below the two header lines: digits, signs, points, exponents only.
    const auto data = text.substr(text.find('\n', text.find('\n') + 1));
    // The letter e is the only one allowed, so "nan" and "inf" cannot appear in the data.
    EXPECT_EQ(data.find_first_not_of("0123456789+-.e \n"), std::string::npos);
    const Lut3D back = Lut3D::parseCube(text);
    EXPECT_EQ(back.size, size);
    EXPECT_TRUE(sameBits(back.data, lut.data));
  }

  // Values that are not numbers are never written; they stand for their
  // grid input.
  Lut3D odd;
  odd.size = 2;
  odd.data.assign(24, 0.5f);
  odd.data[3] = std::numeric_limits<float>::quiet_NaN();
  odd.data[4] = std::numeric_limits<float>::infinity();
  odd.data[23] = -std::numeric_limits<float>::infinity();
  // With a domain of 0..2 the grid input of the last point is 2. That tells a replacement scaled
  // to the domain from one that uses the bare position 1.
  odd.domainMax = {2, 2, 2};
  const std::string text = odd.toCube();
  for (const char* word : {"nan", "NaN", "inf", "Inf"}) {
    EXPECT_EQ(text.find(word), std::string::npos) << word;
  }
  const Lut3D back = Lut3D::parseCube(text);
  EXPECT_EQ(back.domainMax, odd.domainMax);
  EXPECT_EQ(back.data[3], 2.0f);   // red of entry (1, 0, 0) over 0..2
  EXPECT_EQ(back.data[4], 0.0f);   // its green
  EXPECT_EQ(back.data[23], 2.0f);  // blue of entry (1, 1, 1)
}

}  // namespace
}  // namespace tandrel
