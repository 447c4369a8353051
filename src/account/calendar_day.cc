/*
 * Gives today's local date and picks the style of a calendar cell's number; the caller passes
 * today in, so one reading of the clock can serve a whole grid.
 */
#include "account/calendar_day.h"

#include <glib.h>

namespace tandrel {

std::chrono::year_month_day localToday() {
  GDateTime* now = g_date_time_new_now_local();
  const std::chrono::year_month_day today{std::chrono::year(g_date_time_get_year(now)),
                                          std::chrono::month(g_date_time_get_month(now)),
                                          std::chrono::day(g_date_time_get_day_of_month(now))};
  g_date_time_unref(now);
  return today;
}

DayNumberStyle dayNumberStyle(std::chrono::year_month_day day, std::chrono::year_month_day today,
                              bool outsideMonth) {
  // Tested first, so today keeps its style even in a neighbouring month's cells.
  if (day == today) return DayNumberStyle::kToday;
  return outsideMonth ? DayNumberStyle::kMuted : DayNumberStyle::kNormal;
}

}  // namespace tandrel
