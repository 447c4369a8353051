#pragma once

#include <chrono>

namespace tandrel {

// Today's date on the local clock.
std::chrono::year_month_day localToday();

// How a calendar cell draws its day-of-month number.
enum class DayNumberStyle {
  kToday,  // weight 800, in the accent colour, also outside the month
  kMuted,  // a day of a neighbouring month
  kNormal,
};

DayNumberStyle dayNumberStyle(std::chrono::year_month_day day, std::chrono::year_month_day today,
                              bool outsideMonth);

}  // namespace tandrel
