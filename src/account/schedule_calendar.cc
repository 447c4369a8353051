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

LocalFields localFieldsOf(DateTime instant) {
  GDateTime* local = g_date_time_new_from_unix_local(instant.seconds());
  if (!local) return {};
  LocalFields fields{
      CalendarDate{year(g_date_time_get_year(local)), month(unsigned(g_date_time_get_month(local))),
                   day(unsigned(g_date_time_get_day_of_month(local)))},
      {g_date_time_get_hour(local), g_date_time_get_minute(local)}};
  g_date_time_unref(local);
  return fields;
}

// Wall-clock fields carried as a UTC instant, for formatting in UTC.
system_clock::time_point wallClockInstant(CalendarDate day, TimeOfDay time) {
  return sys_days(day) + hours(time.hour) + minutes(time.minute);
}

bool sameDay(DateTime instant, DateTime dayStart, DateTime nextDayStart) {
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
  GTimeZone* zone = g_time_zone_new_local();
  GDateTime* local = g_date_time_new(zone, int(day.year()), int(unsigned(day.month())),
                                     int(unsigned(day.day())), time.hour, time.minute, 0);
  g_time_zone_unref(zone);
  if (!local) return {};
  const DateTime instant = DateTime::fromSeconds(g_date_time_to_unix(local));
  g_date_time_unref(local);
  return instant;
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
  std::vector<DateTime> times;
  for (int j = 0; j < count; ++j) times.push_back(localInstantOf(addDays(start, j), time));
  return times;
}

CalendarDate startOfWeek(CalendarDate day) {
  const weekday wd{sys_days(day)};
  // Monday is 1 ... Sunday 7.
  return addDays(day, -int(wd.iso_encoding() - 1));
}

std::array<CalendarDate, 42> monthGridDays(CalendarDate anchor) {
  const CalendarDate start = startOfWeek(anchor.year() / anchor.month() / 1d);
  std::array<CalendarDate, 42> days;
  for (int i = 0; i < 42; ++i) days[size_t(i)] = addDays(start, i);
  return days;
}

CalendarDate movePeriod(ScheduleView view, CalendarDate anchor, int step) {
  switch (view) {
    case ScheduleView::month: {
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
  const CalendarDate monday = startOfWeek(anchor);
  return formatCalendarDate(monday, "MMMd", dateLocale) + " – " +
         formatCalendarDate(addDays(monday, 6), "yMMMd", dateLocale);
}

std::vector<ScheduleEntry> schedulesOnDay(const std::vector<ScheduleEntry>& entries,
                                          CalendarDate day) {
  const DateTime start = localInstantOf(day, {0, 0});
  const DateTime next = localInstantOf(addDays(day, 1), {0, 0});
  std::vector<ScheduleEntry> out;
  for (const auto& entry : entries) {
    if (sameDay(entry.schedule.scheduledAt, start, next)) out.push_back(entry);
  }
  return out;
}

std::vector<std::pair<CalendarDate, std::vector<ScheduleEntry>>> groupEntriesByDay(
    const std::vector<ScheduleEntry>& entries) {
  std::vector<std::pair<CalendarDate, std::vector<ScheduleEntry>>> days;
  // The current day's bounds: entries of one day convert no instant.
  DateTime start{};
  DateTime next{};
  for (const auto& entry : entries) {
    const DateTime at = entry.schedule.scheduledAt;
    if (days.empty() || !sameDay(at, start, next)) {
      const CalendarDate day = localDateOf(at);
      start = localInstantOf(day, {0, 0});
      next = localInstantOf(addDays(day, 1), {0, 0});
      if (days.empty() || days.back().first != day)
        days.emplace_back(day, std::vector<ScheduleEntry>{});
    }
    days.back().second.push_back(entry);
  }
  return days;
}

std::vector<ScheduleEntry> filterScheduleEntries(const std::vector<ScheduleEntry>& entries,
                                                 const ScheduleFilter& filter) {
  std::vector<ScheduleEntry> out;
  for (const auto& entry : entries) {
    if (!filter.visiblePlatforms.contains(schedulePlatformByName(entry.schedule.platform))) {
      continue;
    }
    if (!filter.showFinished && !isActiveScheduleStatus(entry.schedule.status)) continue;
    out.push_back(entry);
  }
  return out;
}

TodayUploadsSummary summarizeTodayUploads(const std::vector<ScheduleEntry>& entries, DateTime now) {
  const CalendarDate today = localDateOf(now);
  const auto tomorrow = localInstantOf(addDays(today, 1), {0, 0}).sinceEpoch;
  const auto weekEnd = localInstantOf(addDays(today, 7), {0, 0}).sinceEpoch;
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
  summary.attention += int(missedSchedules(rows, now).size());
  return summary;
}

DateTime movedToDay(DateTime scheduledAt, CalendarDate day) {
  return localInstantOf(day, localTimeOfDayOf(scheduledAt));
}

std::string calendarDragData(const CalendarDragItem& item) {
  return (item.kind == CalendarDragItem::Kind::schedule ? "schedule:" : "reel:") + item.id;
}

std::optional<CalendarDragItem> parseCalendarDragData(std::string_view data) {
  constexpr std::string_view kSchedule = "schedule:";
  constexpr std::string_view kReel = "reel:";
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
