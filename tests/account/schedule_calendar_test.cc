/*
 * Checks the date arithmetic and filtering behind the schedule calendar, without widgets or a
 * database. Instants are written in UTC and a scoped time zone decides which local day and time
 * they fall on, so the cases sit on midnights, month ends and clock changes. Entries are built in
 * memory, passed through the grouping, filter and summary functions, and compared by id. Functions
 * that read local time need the zone set before the call.
 */
#include "account/schedule_calendar.h"

#include <gtest/gtest.h>

#include "core/schedule_repository.h"
#include "l10n/app_localizations.h"
#include "support/scoped_time_zone.h"

namespace tandrel {
namespace {

using namespace std::chrono;

DateTime utc(const char* text) { return DateTime::parseIso8601(text); }

// The reel id is derived from the schedule id, so the two halves of an entry agree. Defaults give
// an active TikTok schedule.
ScheduleEntry entryAt(const std::string& id, DateTime at, std::string status = "scheduled",
                      std::string platform = "tiktok") {
  ScheduleEntry entry;
  entry.reel.id = "r-" + id;
  entry.reel.title = "Reel " + id;
  entry.schedule.id = id;
  entry.schedule.reelId = entry.reel.id;
  entry.schedule.platform = std::move(platform);
  entry.schedule.scheduledAt = at;
  entry.schedule.status = std::move(status);
  return entry;
}

// Keeps the order, so comparisons through it check sorting as well as membership.
std::vector<std::string> idsOf(const std::vector<ScheduleEntry>& entries) {
  std::vector<std::string> ids;
  for (const auto& entry : entries) ids.push_back(entry.schedule.id);
  return ids;
}

TEST(ScheduleCalendar, FormatsPlannedInstantsOnTheLocalClock) {
  // Day and month carry no leading zero, hours and minutes do. In Jakarta, 17:30 UTC on 31
  // December is 00:30 on 1 January; in New York, 04:30 UTC on the 6th is 23:30 on the 5th.
  const struct {
    const char* zone;
    const char* instant;
    const char* expected;
  } cases[] = {
      {"Asia/Jakarta", "2026-04-03T12:05:00Z", "3/4 19:05"},
      {"Asia/Jakarta", "2026-12-31T17:30:00Z", "1/1 00:30"},
      // After the spring change in Berlin: two hours ahead of UTC.
      {"Europe/Berlin", "2026-03-29T01:30:00Z", "29/3 03:30"},
      {"America/New_York", "2027-01-06T04:30:00Z", "5/1 23:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.instant);
    // Lives for one pass of the loop, so each case restores the zone before the next sets its own.
    const testing::ScopedTimeZone zone(c.zone);
    EXPECT_EQ(formatScheduleTime(utc(c.instant)), c.expected);
  }
}

TEST(ScheduleCalendar, DailyTimesRollOverMonthEndsAndKeepTheLocalTimeAcrossDst) {
  {
    // The inner block ends this zone before the Berlin one is set.
    const testing::ScopedTimeZone zone("Asia/Jakarta");
    const auto times = scheduleDayTimes(2027y / January / 30d, {19, 0}, 3);
    std::vector<std::string> shown;
    for (const auto& t : times) shown.push_back(formatScheduleTime(t));
    EXPECT_EQ(shown, (std::vector<std::string>{"30/1 19:00", "31/1 19:00", "1/2 19:00"}));
    // 19:00 in Jakarta is 12:00 UTC.
    EXPECT_EQ(times[0].seconds(), utc("2027-01-30T12:00:00Z").seconds());
  }
  const testing::ScopedTimeZone zone("Europe/Berlin");
  const auto times = scheduleDayTimes(2026y / March / 28d, {19, 0}, 2);
  ASSERT_EQ(times.size(), 2u);
  // The night of the change is an hour short.
  EXPECT_EQ(times[1].seconds() - times[0].seconds(), 23 * 3600);
  EXPECT_EQ(formatScheduleTime(times[1]), "29/3 19:00");
  EXPECT_TRUE(scheduleDayTimes(2026y / March / 28d, {19, 0}, 0).empty());
}

TEST(ScheduleCalendar, PeriodsMoveByMonthStartsAndWholeWeeks) {
  // A month step lands on the 1st, so 31 January plus one never meets a missing 31 February. A
  // week step moves seven days and keeps the weekday: 30 January becomes 6 February. The list view
  // has no period, so its anchor stays.
  const struct {
    ScheduleView view;
    CalendarDate anchor;
    int step;
    CalendarDate expected;
  } cases[] = {
      {ScheduleView::month, 2027y / January / 31d, 1, 2027y / February / 1d},
      {ScheduleView::month, 2027y / January / 15d, -1, 2026y / December / 1d},
      {ScheduleView::month, 2026y / December / 31d, 1, 2027y / January / 1d},
      {ScheduleView::week, 2027y / January / 30d, 1, 2027y / February / 6d},
      {ScheduleView::week, 2027y / January / 3d, -1, 2026y / December / 27d},
      {ScheduleView::list, 2027y / January / 30d, 1, 2027y / January / 30d},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(movePeriod(c.view, c.anchor, c.step), c.expected)
        << int(c.view) << " " << unsigned(c.anchor.day()) << " " << c.step;
  }
  // Weeks begin on Monday, so a Sunday goes back six days and a Monday stays where it is.
  EXPECT_EQ(startOfWeek(2026y / December / 20d), 2026y / December / 14d);  // a Sunday
  EXPECT_EQ(startOfWeek(2026y / December / 14d), 2026y / December / 14d);  // a Monday
}

TEST(ScheduleCalendar, MonthGridAlwaysHasSixWeeksFromAMonday) {
  // February 2027 starts on a Monday: the grid starts on the 1st and ends
  // with two weeks of March.
  const auto february = monthGridDays(2027y / February / 17d);
  EXPECT_EQ(february.front(), 2027y / February / 1d);
  EXPECT_EQ(february[27], 2027y / February / 28d);
  EXPECT_EQ(february[28], 2027y / March / 1d);
  EXPECT_EQ(february.back(), 2027y / March / 14d);
  // December 2026 starts on a Tuesday: one day of November first.
  const auto december = monthGridDays(2026y / December / 31d);
  EXPECT_EQ(december.front(), 2026y / November / 30d);
  EXPECT_EQ(december[1], 2026y / December / 1d);
}

TEST(ScheduleCalendar, PeriodTitlesUseTheDateLocale) {
  EXPECT_EQ(schedulePeriodTitle(ScheduleView::month, 2027y / January / 31d, "en_US"),
            "January 2027");
  // 17 December is a Thursday; the title runs from the Monday to the Sunday of its week.
  EXPECT_EQ(schedulePeriodTitle(ScheduleView::week, 2026y / December / 17d, "en_US"),
            "Dec 14 – Dec 20, 2026");
  EXPECT_EQ(formatTimeOfDay({19, 5}, true, "en_US"), "19:05");
  // The flag chooses between the 24-hour and 12-hour clock. The space before PM is U+202F, a
  // narrow no-break space, so a plain space would not match.
  EXPECT_EQ(formatTimeOfDay({19, 5}, false, "en_US"), "7:05\u202fPM");
}

TEST(ScheduleCalendar, DaysAreLocalDaysEvenWhenTheUtcDateDiffers) {
  const testing::ScopedTimeZone zone("America/New_York");
  // 23:30 local on the 5th is 04:30 UTC on the 6th.
  const std::vector<ScheduleEntry> entries{
      entryAt("a", utc("2027-01-05T05:00:00Z")),  // 00:00 local on the 5th
      entryAt("b", utc("2027-01-06T04:30:00Z")),
      entryAt("c", utc("2027-01-06T05:00:00Z")),  // 00:00 local on the 6th
  };
  // A day includes its own midnight and excludes the next one, so "a" is in and "c" is not.
  EXPECT_EQ(idsOf(schedulesOnDay(entries, 2027y / January / 5d)),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(idsOf(schedulesOnDay(entries, 2027y / January / 6d)), (std::vector<std::string>{"c"}));
  const auto days = groupEntriesByDay(entries);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].day, 2027y / January / 5d);
  ASSERT_EQ(days[0].entries.size(), 2u);
  EXPECT_EQ(days[0].entries[1]->schedule.id, "b");
  EXPECT_EQ(days[1].day, 2027y / January / 6d);
  // The filter is an optional pointer; without it every entry was grouped. These entries are all
  // TikTok, so nothing passes, and no empty days are returned.
  ScheduleFilter youtubeOnly{{SchedulePlatform::youtube}, true};
  EXPECT_TRUE(groupEntriesByDay(entries, &youtubeOnly).empty());
  EXPECT_EQ(localDateOf(entries[1].schedule.scheduledAt), 2027y / January / 5d);
  // The local 23:30 is kept and only the local date changes. 23:30 on the 14th is 04:30 UTC on the
  // 15th; moving the UTC date instead would land on the evening of the 13th.
  EXPECT_EQ(movedToDay(entries[1].schedule.scheduledAt, 2027y / January / 14d).seconds(),
            utc("2027-01-15T04:30:00Z").seconds());
}

TEST(ScheduleCalendar, FilterKeepsVisiblePlatformsAndActiveOnesWhenFinishedAreHidden) {
  const DateTime at = utc("2027-01-05T12:00:00Z");
  // The last entry has a platform name outside the known set. It is filtered as "other" rather
  // than lost.
  const std::vector<ScheduleEntry> entries{
      entryAt("tiktok-due", at, "due", "tiktok"),
      entryAt("yt-done", at, "done", "youtube"),
      entryAt("ig-skipped", at, "skipped", "instagram"),
      entryAt("unknown-reminded", at, "reminded", "myspace"),
  };
  // Hiding finished entries removes both "done" and "skipped", while "due" and "reminded" stay. An
  // empty platform set means show nothing, not show everything.
  const struct {
    std::set<SchedulePlatform> platforms;
    bool showFinished;
    std::vector<std::string> expected;
  } cases[] = {
      {{SchedulePlatform::tiktok, SchedulePlatform::instagram, SchedulePlatform::youtube,
        SchedulePlatform::other},
       true,
       {"tiktok-due", "yt-done", "ig-skipped", "unknown-reminded"}},
      {{SchedulePlatform::tiktok, SchedulePlatform::instagram, SchedulePlatform::youtube,
        SchedulePlatform::other},
       false,
       {"tiktok-due", "unknown-reminded"}},
      {{SchedulePlatform::other}, true, {"unknown-reminded"}},
      {{}, true, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idsOf(filterScheduleEntries(entries, {c.platforms, c.showFinished})), c.expected);
  }
}

TEST(ScheduleCalendar, TodaysFiguresCountActiveDueAndMissedSchedules) {
  const testing::ScopedTimeZone zone("Asia/Jakarta");
  // 10:00 local on Tuesday 5 January 2027.
  const DateTime now = utc("2027-01-05T03:00:00Z");
  const auto minutesFromNow = [&](int minutes) {
    return DateTime{now.sinceEpoch + std::chrono::minutes(minutes), true};
  };
  EXPECT_TRUE(summarizeTodayUploads({}, now).today.empty());

  // The late entries sit on either side of the 30-minute limit. The last two sit on either side of
  // local midnight: 16:59 UTC on the 11th is 23:59 in Jakarta, and a minute later it is the 12th.
  const std::vector<ScheduleEntry> entries{
      entryAt("due-yesterday", utc("2027-01-04T12:00:00Z"), "due"),
      entryAt("reminded-31-late", minutesFromNow(-31), "reminded"),
      entryAt("scheduled-30-late", minutesFromNow(-30), "scheduled"),
      entryAt("today-1", minutesFromNow(60)),
      entryAt("today-2", minutesFromNow(120)),
      entryAt("today-3", minutesFromNow(180)),
      entryAt("done-today", minutesFromNow(200), "done"),
      entryAt("skipped-today", minutesFromNow(210), "skipped"),
      // The last minute of the sixth day from today, and the seventh day.
      entryAt("day-6-late", utc("2027-01-11T16:59:00Z")),
      entryAt("day-7", utc("2027-01-11T17:00:00Z")),
  };
  const auto summary = summarizeTodayUploads(entries, now);
  // Overdue active schedules stay in today's list even from an earlier day, while finished ones
  // leave it.
  EXPECT_EQ(idsOf(summary.today),
            (std::vector<std::string>{"due-yesterday", "reminded-31-late", "scheduled-30-late",
                                      "today-1", "today-2", "today-3"}));
  // The six listed above and day-6-late; day-7 is one minute too far.
  EXPECT_EQ(summary.thisWeek, 7);
  EXPECT_EQ(summary.uploaded, 1);
  // The due one, and the one missed by more than 30 minutes.
  EXPECT_EQ(summary.attention, 2);
}

TEST(ScheduleCalendar, StatusLabelsAndDragData) {
  const auto texts = AppLocalizations::forLocale("en");
  // The last pair is a status with no label, which comes back unchanged.
  const std::pair<const char*, const char*> labels[] = {
      {"scheduled", "Scheduled"}, {"reminded", "Reminded"}, {"due", "Time to upload"},
      {"done", "Done"},           {"skipped", "Skipped"},   {"later", "later"},
  };
  for (const auto& [status, label] : labels) EXPECT_EQ(scheduleStatusLabel(texts, status), label);

  const CalendarDragItem reel{CalendarDragItem::Kind::reel, "r1"};
  // The id itself holds a colon, so parsing must split at the first one and keep the rest.
  const CalendarDragItem schedule{CalendarDragItem::Kind::schedule, "s:1"};
  EXPECT_EQ(parseCalendarDragData(calendarDragData(reel)), reel);
  EXPECT_EQ(parseCalendarDragData(calendarDragData(schedule)), schedule);
  // A drop can carry text from elsewhere. A known prefix without an id, or a word without a colon,
  // must give no item.
  for (const char* bad : {"", "reel:", "file:///tmp/a", "schedule"}) {
    EXPECT_FALSE(parseCalendarDragData(bad)) << bad;
  }
}

}  // namespace
}  // namespace tandrel
