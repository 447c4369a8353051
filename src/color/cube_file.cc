// The .cube text form of Lut3D.
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "color/lut3d.h"

namespace tandrel {

namespace {

// The range from tab to carriage return includes both line end characters, so trim also removes
// the '\r' of Windows line ends. The result doesn't depend on the locale.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view s) {
  size_t first = 0;
  size_t end = s.size();
  while (first < end && isSpace(s[first])) ++first;
  while (end > first && isSpace(s[end - 1])) --end;
  return s.substr(first, end - first);
}

// The first N white-space separated tokens of a line; gives how many there
// were.
template <size_t N>
size_t splitTokens(std::string_view line, std::array<std::string_view, N>& tokens) {
  // Counting stops at N, so a result of N means at least N tokens and the rest of the line goes
  // unseen. Slots past the count stay empty if the caller passed them empty. The tokens are views
  // into line and live only as long as its text.
  size_t count = 0;
  size_t at = 0;
  while (count < N) {
    while (at < line.size() && isSpace(line[at])) ++at;
    if (at == line.size()) break;
    const size_t start = at;
    while (at < line.size() && !isSpace(line[at])) ++at;
    tokens[count++] = line.substr(start, at - start);
  }
  return count;
}

// A finite decimal real number filling the whole token.
std::optional<double> finiteNumber(std::string_view token) {
  // from_chars takes no leading plus, so one is removed. A second sign is left in place, so that
  // "+-1" fails instead of reading as -1.
  if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') {
    token.remove_prefix(1);
  }
  double value = 0;
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value, std::chars_format::general);
  // from_chars also reads "inf" and "nan", hence the finite test. Comparing ptr with end refuses
  // trailing characters, as in "0.5x".
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Stricter than finiteNumber: "33.0" and "+33" are both refused. Negative numbers pass here and
// are left to the range check in parseCube.
std::optional<int64_t> wholeNumber(std::string_view token) {
  int64_t value = 0;
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Entries are stored as floats; a value beyond their range would become an
// infinity.
bool fitsFloat(double v) { return std::abs(v) <= std::numeric_limits<float>::max(); }

double readNumber(std::string_view token) {
  const auto value = finiteNumber(token);
  if (!value) throw CubeFormatError("Not a finite number in .cube text: " + std::string(token));
  return *value;
}

std::array<double, 3> readDomain(std::string_view line) {
  std::array<std::string_view, 4> tokens;
  // Four tokens because the keyword itself is the first.
  if (splitTokens(line, tokens) < 4) {
    throw CubeFormatError("A .cube domain line needs three numbers");
  }
  const std::array<double, 3> domain{readNumber(tokens[1]), readNumber(tokens[2]),
                                     readNumber(tokens[3])};
  for (double v : domain) {
    if (!fitsFloat(v)) throw CubeFormatError("A .cube domain beyond the float range");
  }
  return domain;
}

// The usual data line, three plain numbers: read straight from the text.
// False when the line needs the general reading (a sign, a word, too few
// tokens, a value that is not finite).
bool readPlainTriple(std::string_view line, std::vector<float>& values) {
  const char* at = line.data();
  const char* end = line.data() + line.size();
  // The numbers are collected here first, so a failure on the second or third leaves values
  // untouched and parseCube can read the same line again without duplicates.
  float triple[3];
  for (float& value : triple) {
    while (at < end && isSpace(*at)) ++at;
    double number = 0;
    const auto [next, ec] = std::from_chars(at, end, number, std::chars_format::general);
    // A number must end at white space or the end of the line, so "1,2,3" is refused. Text after
    // the third number is not looked at.
    if (ec != std::errc() || next == at || (next < end && !isSpace(*next)) || !fitsFloat(number)) {
      return false;
    }
    value = static_cast<float>(number);
    at = next;
  }
  values.insert(values.end(), triple, triple + 3);
  return true;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool isDataStart(char c) { return c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'); }

// Goes through a double and then narrows, the same way parseCube reads entries. Comparing bits
// also tells -0 from 0, which == would not.
bool readsBackAs(std::string_view text, float value) {
  double back = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
  const float narrowed = static_cast<float>(back);
  return ec == std::errc() && std::bit_cast<uint32_t>(narrowed) == std::bit_cast<uint32_t>(value);
}

// Appends a finite value: fixed with 12 decimals, which is what every .cube
// reader expects; where those digits would not read back to the same float
// (magnitudes below about 6e-5, or 1e21 and above) the shortest text that
// does.
void appendValue(std::string& out, float value) {
  char buffer[64];
  const double wide = value;
  const double magnitude = std::abs(wide);
  // Below this limit the fixed form has at most a sign, 21 digits, the point and 12 decimals, 35
  // characters, which fits the buffer.
  if (magnitude < 1e21) {
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, wide, std::chars_format::fixed, 12).ptr;
    const std::string_view text(buffer, end - buffer);
    // From 2^-14 up, neighbouring floats are at least 3.6e-12 apart, while 12 decimals are off by
    // at most 5e-13, so the digits must read back and the costlier check is skipped.
    if (magnitude == 0 || magnitude >= 0x1p-14 || readsBackAs(text, value)) {
      out.append(text);
      return;
    }
  }
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  // The shortest float text is only sure to work when parsed directly as a float. Rounding to
  // double and then to float can land on a neighbour; the shortest text of the widened value
  // avoids that.
  if (!readsBackAs({buffer, static_cast<size_t>(end - buffer)}, value)) {
    end = std::to_chars(buffer, buffer + sizeof buffer, wide).ptr;
  }
  out.append(buffer, end);
}

void appendDomainLine(std::string& out, std::string_view keyword,
                      const std::array<double, 3>& values) {
  char buffer[32];
  out.append(keyword);
  for (double v : values) {
    out.push_back(' ');
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
  }
  out.push_back('\n');
}

}  // namespace

Lut3D Lut3D::parseCube(std::string_view text) {
  int64_t size = 0;
  Lut3D lut;
  std::vector<float>& values = lut.data;
  size_t at = 0;
  // The position may equal the text size, which gives one last empty line; at then moves past the
  // end and the loop stops. A last line without a newline is read like the others.
  while (at <= text.size()) {
    const auto newline = std::min(text.find('\n', at), text.size());
    const auto line = trim(text.substr(at, newline - at));
    at = newline + 1;
    if (line.empty() || line[0] == '#') continue;
    if (startsWith(line, "LUT_3D_SIZE")) {
      std::array<std::string_view, 2> tokens;
      const auto number = splitTokens(line, tokens) == 2 ? wholeNumber(tokens[1]) : std::nullopt;
      if (!number) throw CubeFormatError("LUT_3D_SIZE needs a whole number");
      // If the keyword is repeated, the last size counts. The value is checked after the whole
      // text is read, so this line may also stand after the data.
      size = *number;
    } else if (startsWith(line, "DOMAIN_MIN")) {
      lut.domainMin = readDomain(line);
    } else if (startsWith(line, "DOMAIN_MAX")) {
      lut.domainMax = readDomain(line);
    } else if (isDataStart(line[0]) && !readPlainTriple(line, values)) {
      std::array<std::string_view, 3> tokens;
      // A short line is passed over here; if it was meant as data, the count check after the loop
      // fails.
      if (splitTokens(line, tokens) < 3) continue;
      for (const auto token : tokens) {
        const double number = readNumber(token);
        if (!fitsFloat(number)) {
          throw CubeFormatError("A .cube value beyond the float range: " + std::string(token));
        }
        values.push_back(static_cast<float>(number));
      }
    }
  }
  // Sizes up to 256 keep size³ × 3 far inside the integer range, and match
  // what the render's LUT filter accepts.
  if (size < kMinSize || size > kMaxSize ||
      static_cast<int64_t>(values.size()) != size * size * size * 3) {
    // Size 33 needs exactly 107811 values; missing and surplus entries both end here.
    throw CubeFormatError("Not a 3D .cube LUT (size " + std::to_string(size) + ")");
  }
  for (int ch = 0; ch < 3; ++ch) {
    // Equal bounds are refused too, as they leave no range to spread the grid over. Checking after
    // the loop lets the two domain lines come in either order.
    if (!(lut.domainMax[ch] > lut.domainMin[ch])) {
      throw CubeFormatError("The .cube DOMAIN_MAX must be above DOMAIN_MIN");
    }
  }
  lut.size = static_cast<int>(size);
  return lut;
}

std::string Lut3D::toCube() const {
  const int n = size;
  std::string out;
  // Three values such as 0.123456789012 with their separators take 45 characters, so 48 per entry
  // usually avoids regrowth. The cast makes the whole product size_t rather than int.
  out.reserve(static_cast<size_t>(n) * n * n * 48 + 128);
  out.append("# Quorvel colour grade\nLUT_3D_SIZE ");
  out.append(std::to_string(n));
  out.push_back('\n');
  if (!hasDefaultDomain()) {
    appendDomainLine(out, "DOMAIN_MIN", domainMin);
    appendDomainLine(out, "DOMAIN_MAX", domainMax);
  }
  const float* entry = data.data();
  // Red varies fastest and blue slowest, the order .cube files use. entry moves on with the
  // innermost loop, so the loop order must match the layout of data.
  for (int b = 0; b < n; ++b) {
    for (int g = 0; g < n; ++g) {
      for (int r = 0; r < n; ++r, entry += 3) {
        const int grid[3] = {r, g, b};
        for (int ch = 0; ch < 3; ++ch) {
          if (ch > 0) out.push_back(' ');
          const float v = entry[ch];
          // The input colour that belongs to this grid point, scaled into the domain. It stands in
          // for an entry that is not finite, so that channel passes through unchanged there;
          // parseCube would not accept a table with "nan" or "inf" written in it.
          const double gridInput =
              domainMin[ch] + (domainMax[ch] - domainMin[ch]) * lutGridValue(grid[ch], n);
          appendValue(out, std::isfinite(v) ? v : static_cast<float>(gridInput));
        }
        out.push_back('\n');
      }
    }
  }
  return out;
}

}  // namespace tandrel
