#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// A value-to-text display function of a numeric control ("75%", "1.3 s").
using NumberFormat = std::function<std::string(double)>;

// The first number in a text: an optional sign (plus, minus or U+2212), then
// digits with an optional point or comma and more digits, or a point or
// comma followed by digits. A comma reads as a decimal point.
std::optional<double> parseFirstNumber(std::string_view text);

// How a display format maps stored values to displayed numbers:
// displayed = offset + scale × value. step is one unit of the finest decimal
// place the format showed, at most 1.
struct NumberFormatFit {
  double offset = 0;
  double scale = 1;
  double step = 1;
};

// Samples the format at five points of min..max and fits a straight line
// through the numbers it shows; none when the range is empty or not a number,
// when fewer than two samples hold a number, when the display does not move,
// or when a sample strays from the line by more than 5 % of the displayed
// range plus one display step.
std::optional<NumberFormatFit> inferNumberFormat(const NumberFormat& format, double min,
                                                 double max);

}  // namespace tandrel
