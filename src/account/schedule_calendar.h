#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "account/schedule_platform.h"
#include "core/db/date_time.h"

// The posting schedule's calendar rules that need no window: local days and
// times of planned instants, periods of the month and week views, the
// screen's filter and the figures of today's uploads. Every day, hour and
// minute is on the local clock (the process's time zone); instants compare
// as instants.

namespace tandrel {

class AppLocalizations;
struct ScheduleEntry;
struct ScheduleRow;

using CalendarDate = std::chrono::year_month_day;

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  bool operator==(const TimeOfDay&) const = default;
};

enum class ScheduleView { month, week, list };

// "scheduled", "reminded" or "due".
bool isActiveScheduleStatus(std::string_view status);
// The localized label of a status text; an unknown text unchanged.
std::string scheduleStatusLabel(const AppLocalizations& texts, const std::string& status);

// The local date and time of day of an instant.
CalendarDate localDateOf(DateTime instant);
TimeOfDay localTimeOfDayOf(DateTime instant);
// The instant of a local date at a time of day (seconds zero). A time that
// a daylight-saving change skips moves forward with the clock.
DateTime localInstantOf(CalendarDate day, TimeOfDay time);
CalendarDate addDays(CalendarDate day, int days);

// "3/4 19:05": local day and month without leading zeros, hour and minute
// with two digits.
std::string formatScheduleTime(DateTime instant);
// "19:05" on the local clock.
std::string formatClockTime(DateTime instant);

// Count instants on consecutive local days from start, each at time.
std::vector<DateTime> scheduleDayTimes(CalendarDate start, TimeOfDay time, int count);

// The Monday of the date's week.
CalendarDate startOfWeek(CalendarDate day);
// The 42 days of a month grid: six weeks from the Monday on or before the
// first of the anchor's month.
std::array<CalendarDate, 42> monthGridDays(CalendarDate anchor);
// The anchor after moving step periods: the first of the month step months
// away, or step weeks; the list view does not move.
CalendarDate movePeriod(ScheduleView view, CalendarDate anchor, int step);
// "December 2026", or "Dec 14 – Dec 20, 2026" for a week, in the date locale.
std::string schedulePeriodTitle(ScheduleView view, CalendarDate anchor,
                                const std::string& dateLocale);
// A local date formatted with a date skeleton ("yMd", "E", "EEEE").
std::string formatCalendarDate(CalendarDate day, std::string_view skeleton,
                               const std::string& dateLocale);
// A time of day in the locale's form: 24-hour or with a day period.
std::string formatTimeOfDay(TimeOfDay time, bool use24Hour, const std::string& dateLocale);

// The entries, in their order, planned on that local day.
std::vector<ScheduleEntry> schedulesOnDay(const std::vector<ScheduleEntry>& entries,
                                          CalendarDate day);
struct ScheduleFilter;
// The entries of one local day, pointing into the grouped list.
struct DayEntries {
  CalendarDate day;
  std::vector<const ScheduleEntry*> entries;
};
// Entries ordered by planned instant, grouped by local day in one pass (the
// days in order), keeping only those the filter shows when one is given.
std::vector<DayEntries> groupEntriesByDay(const std::vector<ScheduleEntry>& entries,
                                          const ScheduleFilter* filter = nullptr);

struct ScheduleFilter {
  std::set<SchedulePlatform> visiblePlatforms{SchedulePlatform::tiktok, SchedulePlatform::instagram,
                                              SchedulePlatform::youtube, SchedulePlatform::other};
  bool showFinished = true;
  bool operator==(const ScheduleFilter&) const = default;
};
bool showsScheduleEntry(const ScheduleFilter& filter, const ScheduleEntry& entry);
// The entries the screen shows, in their order.
std::vector<ScheduleEntry> filterScheduleEntries(const std::vector<ScheduleEntry>& entries,
                                                 const ScheduleFilter& filter);

// The figures of the Today's uploads card at now.
struct TodayUploadsSummary {
  // Active entries planned before tomorrow (earlier days included).
  std::vector<ScheduleEntry> today;
  // Active entries planned before the start of the seventh day from today.
  int thisWeek = 0;
  int uploaded = 0;
  // Active "due" entries plus the missed ones.
  int attention = 0;
};
TodayUploadsSummary summarizeTodayUploads(const std::vector<ScheduleEntry>& entries, DateTime now);

// The planned instant moved to another local day at the same hour and
// minute (seconds zero).
DateTime movedToDay(DateTime scheduledAt, CalendarDate day);

// What a calendar drag carries: "schedule:<id>" or "reel:<id>".
struct CalendarDragItem {
  enum class Kind { schedule, reel };
  Kind kind = Kind::schedule;
  std::string id;
  bool operator==(const CalendarDragItem&) const = default;
};
std::string calendarDragData(const CalendarDragItem& item);
// None for data of any other form.
std::optional<CalendarDragItem> parseCalendarDragData(std::string_view data);

}  // namespace tandrel
