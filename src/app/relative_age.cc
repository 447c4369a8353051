/*
 * Turns the distance between two times into a short localized text, trying ever larger units and
 * falling back to a calendar date from 30 days on.
 */
#include "app/relative_age.h"

#include <glib.h>

#include "l10n/app_localizations.h"

namespace tandrel {

std::string formatRelativeAge(const AppLocalizations& texts, DateTime t, DateTime now) {
  // The division drops fractions, so 119 seconds read as 1 minute. A `t` after `now` gives a
  // negative count, which the first test catches.
  const int64_t seconds = (now.sinceEpoch - t.sinceEpoch).count() / 1'000'000;
  if (seconds < 60) return texts.justNow();
  if (seconds < 3600) return texts.minutesAgo(static_cast<int>(seconds / 60));
  if (seconds < 86400) return texts.hoursAgo(static_cast<int>(seconds / 3600));
  if (seconds < int64_t{30} * 86400) return texts.daysAgo(static_cast<int>(seconds / 86400));
  GDateTime* local = g_date_time_new_from_unix_local(t.seconds());
  // GLib returns null for a time it cannot represent; the text is then empty.
  if (local == nullptr) return {};
  std::string date = std::to_string(g_date_time_get_day_of_month(local)) + "/" +
                     std::to_string(g_date_time_get_month(local)) + "/" +
                     std::to_string(g_date_time_get_year(local));
  g_date_time_unref(local);
  return date;
}

}  // namespace tandrel
