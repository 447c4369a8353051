/*
 * Formats values for a compact box and reads typed text back. Parsing checks each character itself
 * first, and std::from_chars then converts text already known to be plain decimal.
 */
#include "controls/compact_value.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "core/trim_white_space.h"

namespace tandrel {

std::string formatWholeNumber(double value) {
  const double rounded = std::round(value);
  // Avoid showing "-0" for small negative values.
  return fmt::format("{:.0f}", rounded == 0 ? 0.0 : rounded);
}

std::optional<double> parseDecimalInput(std::string_view input) {
  std::string text(trimWhiteSpace(input));
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = 0;
  bool point = false;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // Refuses empty text, a lone sign and a lone point, so number has at least one digit below.
  if (digits == 0) return std::nullopt;
  // The sign is left out because std::from_chars takes no leading plus; the return applies a
  // minus, so "-,5" becomes 0.5 and then -0.5.
  std::string number = text.substr(at);
  if (number.front() == '.') number.insert(number.begin(), '0');
  if (number.back() == '.') number.pop_back();
  double value = 0;
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || ptr != number.data() + number.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return text[0] == '-' ? -value : value;
}

}  // namespace tandrel
