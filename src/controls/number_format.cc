/*
 * Finds numbers in display text and works out how a format function maps stored values to shown
 * ones. inferNumberFormat formats sample values, reads each text with parseFirstNumber and takes
 * the step from decimalPlaces.
 */
#include "controls/number_format.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace tandrel {
namespace {

constexpr std::string_view kUnicodeMinus = "\xE2\x88\x92";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == '.' || c == ','; }

std::size_t digitsFrom(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end - at;
}

// The count of digits after the first "digit, separator, digits" place.
int decimalPlaces(std::string_view text) {
  // "1.25 s" gives 2; ".5" has no digit before the point and gives 0.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (isDigit(text[i]) && isSeparator(text[i + 1]) && isDigit(text[i + 2])) {
      return static_cast<int>(digitsFrom(text, i + 2));
    }
  }
  return 0;
}

}  // namespace

std::optional<double> parseFirstNumber(std::string_view input) {
  std::string text;
  text.reserve(input.size());
  for (std::size_t i = 0; i < input.size();) {
    // U+2212 takes three bytes in UTF-8; folding it to '-' lets the scan below test single
    // characters.
    if (input.substr(i, kUnicodeMinus.size()) == kUnicodeMinus) {
      text += '-';
      i += kUnicodeMinus.size();
    } else {
      text += input[i++];
    }
  }
  // Tries each start in turn, so a sign counts only directly before its number: "a -5" gives -5,
  // "a - 5" gives 5.
  for (std::size_t start = 0; start < text.size(); ++start) {
    std::size_t at = start;
    if (text[at] == '+' || text[at] == '-') ++at;
    std::size_t end = at;
    const std::size_t whole = digitsFrom(text, at);
    if (whole > 0) {
      end = at + whole;
      // A separator needs a digit after it: "3." gives 3, and "1,234" gives 1.234.
      if (end + 1 < text.size() && isSeparator(text[end]) && isDigit(text[end + 1])) {
        end += 1 + digitsFrom(text, end + 1);
      }
    } else if (at + 1 < text.size() && isSeparator(text[at]) && isDigit(text[at + 1])) {
      end = at + 1 + digitsFrom(text, at + 1);
    } else {
      continue;
    }
    std::string match(text.substr(at, end - at));
    for (char& c : match) {
      if (c == ',') c = '.';
    }
    if (match.front() == '.') match.insert(match.begin(), '0');
    double value = 0;
    const auto [ptr, ec] = std::from_chars(match.data(), match.data() + match.size(), value);
    // A number outside the range of double ends the search with none, even if another follows.
    if (ec != std::errc() || ptr != match.data() + match.size()) return std::nullopt;
    return text[start] == '-' ? -value : value;
  }
  return std::nullopt;
}

std::optional<NumberFormatFit> inferNumberFormat(const NumberFormat& format, double min,
                                                 double max) {
  // Negated because comparisons with NaN are false, so a NaN bound is refused too.
  if (!format || !(min < max)) return std::nullopt;
  std::vector<double> xs;
  std::vector<double> ys;
  double step = 1;
  for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const double x = min + t * (max - min);
    const std::string shown = format(x);
    const auto y = parseFirstNumber(shown);
    if (!y) continue;
    xs.push_back(x);
    ys.push_back(*y);
    step = std::min(step, 1 / std::pow(10.0, decimalPlaces(shown)));
  }
  if (xs.size() < 2) return std::nullopt;
  // The line runs through the first and last readable samples; the others only test it. For 0..1
  // shown as "0%" to "100%", scale is 100, offset 0 and tolerance 5 + 1 = 6.
  const double scale = (ys.back() - ys.front()) / (xs.back() - xs.front());
  if (scale == 0 || !std::isfinite(scale)) return std::nullopt;
  const double offset = ys.front() - xs.front() * scale;
  const double tolerance = std::abs((max - min) * scale) * 0.05 + step;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (std::abs(xs[i] * scale + offset - ys[i]) > tolerance) return std::nullopt;
  }
  return NumberFormatFit{offset, scale, step};
}

}  // namespace tandrel
