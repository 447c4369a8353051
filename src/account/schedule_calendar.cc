/*
 * Converts planned instants to local days and clock times and back, and builds the calendar's
 * periods, day groups, filter and today's figures on that. Functions that convert many instants
 * hold one LocalZone, turn local days into midnight instants and then compare entries as plain
 * instants. Single conversions look the zone up for that one call. Labels in a date locale go the
 * other way: local fields are packed into a UTC time point, so a UTC formatter prints them
 * unchanged.
 */
#include "account/schedule_calendar.h"

#include <fmt/format.h>
#include <glib.h>

#include "account/schedule_rules.h"
#include "core/schedule_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"

namespace tandrel {
namespace {

using namespace std::chrono;

// The local wall-clock fields of an instant.
struct LocalFields {
  CalendarDate date;
  TimeOfDay time;
};

// The local time zone, looked up once for a run of conversions: GLib checks
// the system's zone file each time it is asked for the local zone.
class LocalZone {
 public:
  LocalZone() : zone_(g_time_zone_new_local()) {}
  ~LocalZone() { g_time_zone_unref(zone_); }
  // The class owns one GLib reference to the zone; a copy would release it a second time.
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

  LocalFields fieldsOf(DateTime instant) const {
    const gint64 utc = instant.seconds();
    const gint32 offset =
        g_time_zone_get_offset(zone_, g_time_zone_find_interval(zone_, G_TIME_TYPE_UNIVERSAL, utc));
    const gint64 local = utc + offset;
    // Rounds down by hand, because integer division rounds toward zero and local seconds before
    // 1970 are negative: -1 gives day -1 and second 86399, which is 23:59 on 31 December 1969.
    const gint64 dayNumber = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    const gint64 secondOfDay = local - dayNumber * 86400;
    return {CalendarDate{sys_days{::std::chrono::days{dayNumber}}},
            {int(secondOfDay / 3600), int(secondOfDay % 3600 / 60)}};
  }

  // A local time that a spring change skips moves forward with the clock.
  DateTime instantOf(CalendarDate day, TimeOfDay time) const {
    gint64 local = sys_seconds(sys_days(day)).time_since_epoch().count() +
                   gint64{time.hour} * 3600 + gint64{time.minute} * 60;
    // May move local itself, so the offset is read afterwards, for the interval found here. Where
    // clocks jump from 02:00 to 03:00, 02:30 becomes 03:00; a time that occurs twice in autumn is
    // taken as the daylight-saving one, the earlier.
    const gint interval = g_time_zone_adjust_time(zone_, G_TIME_TYPE_DAYLIGHT, &local);
    return DateTime::fromSeconds(local - g_time_zone_get_offset(zone_, interval));
  }

 private:
  GTimeZone* zone_;
};

LocalFields localFieldsOf(DateTime instant) { return LocalZone().fieldsOf(instant); }

// Wall-clock fields carried as a UTC instant, for formatting in UTC.
system_clock::time_point wallClockInstant(CalendarDate day, TimeOfDay time) {
  return sys_days(day) + hours(time.hour) + minutes(time.minute);
}

bool sameDay(DateTime instant, DateTime dayStart, DateTime nextDayStart) {
  // Half open: midnight belongs to the day it starts, so an instant never falls in two
  // neighbouring days.
  return instant.sinceEpoch >= dayStart.sinceEpoch && instant.sinceEpoch < nextDayStart.sinceEpoch;
}

}  // namespace

bool isActiveScheduleStatus(std::string_view status) {
  return status == schedule_status::kScheduled || status == schedule_status::kReminded ||
         status == schedule_status::kDue;
}

std::string scheduleStatusLabel(const AppLocalizations& texts, const std::string& status) {
  if (status == schedule_status::kScheduled) return texts.scheduleStatusScheduled();
  if (status == schedule_status::kReminded) return texts.scheduleStatusReminded();
  if (status == schedule_status::kDue) return texts.scheduleStatusDue();
  if (status == schedule_status::kDone) return texts.done();
  if (status == schedule_status::kSkipped) return texts.scheduleStatusSkipped();
  return status;
}

CalendarDate localDateOf(DateTime instant) { return localFieldsOf(instant).date; }

TimeOfDay localTimeOfDayOf(DateTime instant) { return localFieldsOf(instant).time; }

DateTime localInstantOf(CalendarDate day, TimeOfDay time) {
  return LocalZone().instantOf(day, time);
}

CalendarDate addDays(CalendarDate day, int days) {
  return CalendarDate{sys_days(day) + ::std::chrono::days(days)};
}

std::string formatScheduleTime(DateTime instant) {
  const LocalFields f = localFieldsOf(instant);
  return fmt::format("{}/{} {:02}:{:02}", unsigned(f.date.day()), unsigned(f.date.month()),
                     f.time.hour, f.time.minute);
}

std::string formatClockTime(DateTime instant) {
  const TimeOfDay t = localTimeOfDayOf(instant);
  return fmt::format("{:02}:{:02}", t.hour, t.minute);
}

std::vector<DateTime> scheduleDayTimes(CalendarDate start, TimeOfDay time, int count) {
  const LocalZone zone;
  std::vector<DateTime> times;
  // Each day is converted on its own instead of adding 24 hours, so the clock time holds across a
  // daylight-saving change. A count of zero or less gives an empty list.
  for (int j = 0; j < count; ++j) times.push_back(zone.instantOf(addDays(start, j), time));
  return times;
}

CalendarDate startOfWeek(CalendarDate day) {
  // The ISO number makes Sunday close its week: Sunday 20 December 2026 has number 7 and goes back
  // 6 days to the 14th, while a Monday goes back 0.
  const weekday wd{sys_days(day)};
  // Monday is 1 ... Sunday 7.
  return addDays(day, -int(wd.iso_encoding() - 1));
}

std::array<CalendarDate, 42> monthGridDays(CalendarDate anchor) {
  // Six rows are enough for each month, as at most 6 days come before the first and 6 + 31 = 37.
  // December 2026 starts on a Tuesday, so its grid runs from 30 November to 10 January.
  const CalendarDate start = startOfWeek(anchor.year() / anchor.month() / 1d);
  std::array<CalendarDate, 42> days;
  for (int i = 0; i < 42; ++i) days[size_t(i)] = addDays(start, i);
  return days;
}

CalendarDate movePeriod(ScheduleView view, CalendarDate anchor, int step) {
  switch (view) {
    case ScheduleView::month: {
      // Steps on year and month alone, so no day can fall off a shorter month: 31 January plus 1
      // gives 1 February, and minus 1 gives 1 December of the year before.
      const year_month moved = year_month(anchor.year(), anchor.month()) + months(step);
      return moved / 1d;
    }
    case ScheduleView::week:
      return addDays(anchor, 7 * step);
    case ScheduleView::list:
      break;
  }
  return anchor;
}

std::string formatCalendarDate(CalendarDate day, std::string_view skeleton,
                               const std::string& dateLocale) {
  return formatDateSkeletonUtc(wallClockInstant(day, {12, 0}), skeleton, dateLocale);
}

std::string formatTimeOfDay(TimeOfDay time, bool use24Hour, const std::string& dateLocale) {
  return formatDateSkeletonUtc(wallClockInstant(CalendarDate{2000y, January, 3d}, time),
                               use24Hour ? "Hm" : "hm", dateLocale);
}

std::string schedulePeriodTitle(ScheduleView view, CalendarDate anchor,
                                const std::string& dateLocale) {
  if (view == ScheduleView::month) return formatCalendarDate(anchor, "yMMMM", dateLocale);
  // The list view gets the week form too. The year is taken from the Sunday, so a week across New
  // Year shows the new one.
  const CalendarDate monday = startOfWeek(anchor);
  return formatCalendarDate(monday, "MMMd", dateLocale) + " – " +
         formatCalendarDate(addDays(monday, 6), "yMMMd", dateLocale);
}

std::vector<ScheduleEntry> schedulesOnDay(const std::vector<ScheduleEntry>& entries,
                                          CalendarDate day) {
  const LocalZone zone;
  const DateTime start = zone.instantOf(day, {0, 0});
  // Taken from the next date's midnight, as a day with a clock change can last 23 or 25 hours.
  const DateTime next = zone.instantOf(addDays(day, 1), {0, 0});
  std::vector<ScheduleEntry> out;
  for (const auto& entry : entries) {
    if (sameDay(entry.schedule.scheduledAt, start, next)) out.push_back(entry);
  }
  return out;
}

std::vector<DayEntries> groupEntriesByDay(const std::vector<ScheduleEntry>& entries,
                                          const ScheduleFilter* filter) {
  const LocalZone zone;
  std::vector<DayEntries> days;
  // The current day's bounds: entries of one day convert no instant.
  DateTime start{};
  DateTime next{};
  for (const auto& entry : entries) {
    if (filter && !showsScheduleEntry(*filter, entry)) continue;
    const DateTime at = entry.schedule.scheduledAt;
    if (days.empty() || !sameDay(at, start, next)) {
      const CalendarDate day = zone.fieldsOf(at).date;
      start = zone.instantOf(day, {0, 0});
      next = zone.instantOf(addDays(day, 1), {0, 0});
      // Looks at the last group alone, so the input must be in order: days 3, 4, 3 would give two
      // groups for day 3.
      if (days.empty() || days.back().day != day) days.push_back({day, {}});
    }
    // Points into the caller's list, which must outlive the result and stay unchanged meanwhile.
    days.back().entries.push_back(&entry);
  }
  return days;
}

bool showsScheduleEntry(const ScheduleFilter& filter, const ScheduleEntry& entry) {
  // A platform text that matches no name counts as `other` and is hidden along with it.
  if (!filter.visiblePlatforms.contains(schedulePlatformByName(entry.schedule.platform))) {
    return false;
  }
  return filter.showFinished || isActiveScheduleStatus(entry.schedule.status);
}

std::vector<ScheduleEntry> filterScheduleEntries(const std::vector<ScheduleEntry>& entries,
                                                 const ScheduleFilter& filter) {
  std::vector<ScheduleEntry> out;
  for (const auto& entry : entries) {
    if (showsScheduleEntry(filter, entry)) out.push_back(entry);
  }
  return out;
}

TodayUploadsSummary summarizeTodayUploads(const std::vector<ScheduleEntry>& entries, DateTime now) {
  const LocalZone zone;
  const CalendarDate today = zone.fieldsOf(now).date;
  const auto tomorrow = zone.instantOf(addDays(today, 1), {0, 0}).sinceEpoch;
  // With today the 14th this is the start of the 21st, so active entries up to the end of the 20th
  // count, earlier days included.
  const auto weekEnd = zone.instantOf(addDays(today, 7), {0, 0}).sinceEpoch;
  TodayUploadsSummary summary;
  std::vector<ScheduleRow> rows;
  rows.reserve(entries.size());
  for (const auto& entry : entries) {
    const ScheduleRow& row = entry.schedule;
    rows.push_back(row);
    if (row.status == schedule_status::kDone) ++summary.uploaded;
    if (!isActiveScheduleStatus(row.status)) continue;
    if (row.scheduledAt.sinceEpoch < tomorrow) summary.today.push_back(entry);
    if (row.scheduledAt.sinceEpoch < weekEnd) ++summary.thisWeek;
    if (row.status == schedule_status::kDue) ++summary.attention;
  }
  // Adds no row twice: the loop counted "due" rows, and missedSchedules picks from "scheduled" and
  // "reminded" ones.
  summary.attention += int(missedSchedules(rows, now).size());
  return summary;
}

DateTime movedToDay(DateTime scheduledAt, CalendarDate day) {
  // Carries the clock time over, not a shift in seconds, so 19:05 stays 19:05 when the two days
  // have different offsets.
  return localInstantOf(day, localTimeOfDayOf(scheduledAt));
}

std::string calendarDragData(const CalendarDragItem& item) {
  return (item.kind == CalendarDragItem::Kind::schedule ? "schedule:" : "reel:") + item.id;
}

std::optional<CalendarDragItem> parseCalendarDragData(std::string_view data) {
  constexpr std::string_view kSchedule = "schedule:";
  constexpr std::string_view kReel = "reel:";
  // The size test refuses an empty id: "schedule:" alone gives none. Just the prefix is cut off,
  // so "reel:a:b" yields the id "a:b".
  if (data.starts_with(kSchedule) && data.size() > kSchedule.size()) {
    return CalendarDragItem{CalendarDragItem::Kind::schedule,
                            std::string(data.substr(kSchedule.size()))};
  }
  if (data.starts_with(kReel) && data.size() > kReel.size()) {
    return CalendarDragItem{CalendarDragItem::Kind::reel, std::string(data.substr(kReel.size()))};
  }
  return std::nullopt;
}

}  // namespace tandrel
