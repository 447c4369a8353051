#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// The text of a compact value box: the value rounded to a whole number,
// halves away from zero.
std::string formatWholeNumber(double value);

// A typed value of a compact box: after commas become points and white space
// is trimmed, the whole text must be one finite decimal number (an optional
// sign, digits with an optional fraction, or a fraction alone). "nan", "inf",
// exponents and trailing text give none, so they never reach a position.
std::optional<double> parseDecimalInput(std::string_view text);

}  // namespace tandrel
