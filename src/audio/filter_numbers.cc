#include "audio/filter_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tandrel {

std::string formatFixed(double x, int decimals) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  // Forty decimals decide every tie exactly: a double's digits beyond them
  // only matter when the digit after the kept ones is a 5 followed by zeros,
  // and then the value is at or above the tie, which rounds away anyway.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.40f", std::fabs(x));
  std::string digits(buffer);
  const size_t point = digits.find('.');
  std::string kept = digits.substr(0, point) + digits.substr(point + 1, decimals);
  if (digits[point + 1 + decimals] >= '5') {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i >= 0)
      ++kept[i];
    else
      kept.insert(kept.begin(), '1');
  }
  const size_t whole = kept.size() - decimals;
  std::string text = kept.substr(0, whole);
  if (decimals > 0) text += "." + kept.substr(whole);
  return (x < 0 ? "-" : "") + text;
}

std::string formatFilterNumber(double x) {
  if (std::isfinite(x) && std::fabs(x) >= 1e21) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    return std::string(buffer, end);
  }
  std::string text = formatFixed(x, 4);
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string formatPercent(double x) {
  return std::to_string(static_cast<long long>(std::round(x * 100))) + "%";
}

}  // namespace tandrel
