/*
 * Converts instants to and from text with GLib's calendar and time zones, counting microseconds
 * that may be negative and therefore rounding down when it splits off whole seconds.
 */
#include "core/db/date_time.h"

#include <fmt/format.h>
#include <glib.h>

#include <stdexcept>

namespace tandrel {
namespace {

// Division that rounds down, where C++ rounds toward zero: -1500000 / 1000000 gives q = -1 with a
// remainder and differing signs, so the result is -2.
int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

DateTime DateTime::now() {
  return {std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch())};
}

DateTime DateTime::parseIso8601(std::string_view text) {
  GTimeZone* local = g_time_zone_new_local();
  GDateTime* parsed = g_date_time_new_from_iso8601(std::string(text).c_str(), local);
  g_time_zone_unref(local);
  if (!parsed) throw std::invalid_argument(fmt::format("Invalid date format: {}", text));
  const int64_t us = g_date_time_to_unix(parsed) * 1000000 + g_date_time_get_microsecond(parsed);
  // A zero offset alone is not enough: text ending in +00:00, or zoneless text read in a local
  // zone at zero, stays a local value.
  const bool utc =
      g_date_time_get_utc_offset(parsed) == 0 && (text.ends_with('Z') || text.ends_with('z'));
  g_date_time_unref(parsed);
  return {std::chrono::microseconds(us), utc};
}

int64_t DateTime::seconds() const { return floorDiv(sinceEpoch.count(), 1000000); }

int64_t DateTime::millis() const { return floorDiv(sinceEpoch.count(), 1000); }

std::string DateTime::toText() const {
  const int64_t us = sinceEpoch.count();
  const int64_t secs = seconds();
  // Between 0 and 999999 even before the epoch: -1500000 us gives secs -2 and micros 500000.
  const int64_t micros = us - secs * 1000000;
  GDateTime* dt =
      isUtc ? g_date_time_new_from_unix_utc(secs) : g_date_time_new_from_unix_local(secs);
  // GLib returns null outside years 1 to 9999.
  if (!dt) return fmt::format("{}us", us);
  std::string out = fmt::format(
      "{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", g_date_time_get_year(dt),
      g_date_time_get_month(dt), g_date_time_get_day_of_month(dt), g_date_time_get_hour(dt),
      g_date_time_get_minute(dt), g_date_time_get_second(dt), micros / 1000);
  g_date_time_unref(dt);
  if (micros % 1000 != 0) out += fmt::format("{:03}", micros % 1000);
  if (isUtc) out += 'Z';
  return out;
}

}  // namespace tandrel
