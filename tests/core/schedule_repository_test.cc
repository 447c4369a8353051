/*
 * Checks how planned posts are stored, changed, listed and deleted, and how the newest export of a
 * reel is found. Tests share ScheduleStore, a fresh database holding one project and two reels,
 * because a schedule must point to an existing reel. Repository calls return results that are
 * awaited with `get()`. Where local time matters, a ScopedTimeZone has to be in place before the
 * time is parsed and the schedule is created, since both depend on the zone of the process.
 */
#include "core/schedule_repository.h"

#include <gtest/gtest.h>

#include "core/db/schema.h"
#include "core/export_repository.h"
#include "db_test_support.h"
#include "support/scoped_time_zone.h"

namespace tandrel {
namespace {

// The text carries no offset, so it is read in the current time zone. Call it only while the
// wanted ScopedTimeZone is alive.
DateTime localInstant(const char* text) { return DateTime::parseIso8601(text); }

// Member order matters: `repo` is built from `t.db`, so `t` has to be declared first. The project
// goes in before the reels that refer to it.
struct ScheduleStore {
  testing::TestDatabase t;
  ScheduleRepository repo{t.db};
  ScheduleStore() {
    t.db->run([](DbSession& s) {
      s.insert(testing::sampleProject("p1"));
      s.insert(testing::sampleReel("r1", "p1"));
      s.insert(testing::sampleReel("r2", "p1"));
    });
  }
  std::optional<DateTime> snoozedUntil(const std::string& id) {
    return repo.findWithReel(id).get()->schedule.snoozedUntil;
  }
};

TEST(ScheduleRepository, StoresTheInstantInUtcWithTheZoneNameValidThen) {
  const struct {
    const char* zone;
    const char* local;
    int64_t utcSeconds;
    const char* name;
  } cases[] = {
      {"Asia/Jakarta", "2026-12-16T19:00:00", 1'797'422'400, "WIB"},  // 12:00 UTC
      // Either side of the spring change: the name follows the planned day.
      {"Europe/Berlin", "2026-03-28T19:00:00", 1'774'720'800, "CET"},
      {"Europe/Berlin", "2026-03-29T19:00:00", 1'774'803'600, "CEST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.local);
    const testing::ScopedTimeZone zone(c.zone);
    ScheduleStore store;
    const auto row = store.repo.create("r1", localInstant(c.local), "tiktok").get();
    EXPECT_EQ(row.scheduledAt.seconds(), c.utcSeconds);
    EXPECT_EQ(row.timeZone, c.name);
    EXPECT_EQ(row.status, "scheduled");
    EXPECT_EQ(row.remindBeforeMinutes, 15);
    EXPECT_FALSE(row.snoozedUntil);
    EXPECT_EQ(row.id.size(), 36u);
    // Read again from the database, to show that the returned row matches what was stored.
    const auto back = store.repo.findWithReel(row.id).get();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->schedule.scheduledAt.seconds(), c.utcSeconds);
    EXPECT_EQ(back->schedule.timeZone, c.name);
    EXPECT_EQ(back->reel.id, "r1");
  }
  ScheduleStore store;
  const auto row = store.repo.create("r1", DateTime::fromSeconds(100), "tiktok").get();
  EXPECT_THROW(store.t.db->run([&](DbSession& s) { s.insert(row); }), std::exception)
      << "a duplicate id is refused";
  // A schedule for an unknown reel is refused, and the error reaches the caller.
  EXPECT_THROW(store.repo.create("missing-reel", DateTime::fromSeconds(100), "tiktok").get(),
               std::exception);
}

TEST(ScheduleRepository, SetStatusWritesOrKeepsTheSnooze) {
  const int64_t kept = 5000;
  const int64_t given = 9000;
  // Covers the four combinations. A given time is always written, even with `clear` set; `clear`
  // matters only when no time is given, and with neither the earlier snooze stays.
  const struct {
    std::optional<int64_t> snooze;
    bool clear;
    std::optional<int64_t> expected;
  } cases[] = {
      {std::nullopt, false, kept},
      {std::nullopt, true, std::nullopt},
      {given, false, given},
      {given, true, given},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.snooze.value_or(-1)) + (c.clear ? " clear" : ""));
    ScheduleStore store;
    const auto row = store.repo.create("r1", DateTime::fromSeconds(100'000), "youtube").get();
    // Stores the snooze that the call under test then keeps, clears or replaces.
    ASSERT_EQ(store.repo.setStatus(row.id, "due", DateTime::fromSeconds(kept)).get(), 1);
    std::optional<DateTime> snooze;
    if (c.snooze) snooze = DateTime::fromSeconds(*c.snooze);
    EXPECT_EQ(store.repo.setStatus(row.id, "reminded", snooze, c.clear).get(), 1);
    const auto after = store.repo.findWithReel(row.id).get();
    EXPECT_EQ(after->schedule.status, "reminded");
    // Stops the test on a mismatch, so the dereference below is reached only when a value exists.
    ASSERT_EQ(after->schedule.snoozedUntil.has_value(), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(after->schedule.snoozedUntil->seconds(), *c.expected);
    }
  }
  ScheduleStore store;
  // An unknown id is not an error: the writes report zero changed rows and the lookup comes back
  // empty.
  EXPECT_EQ(store.repo.setStatus("gone", "done").get(), 0);
  EXPECT_EQ(store.repo.reschedule("gone", DateTime::fromSeconds(1)).get(), 0);
  EXPECT_EQ(store.repo.remove("gone").get(), 0);
  EXPECT_FALSE(store.repo.findWithReel("gone").get());
}

TEST(ScheduleRepository, RescheduleActiveRowsAndTheWatchedListFollowReelDeletes) {
  const testing::ScopedTimeZone zone("Asia/Jakarta");
  ScheduleStore store;
  auto& repo = store.repo;
  // Created in the order 3000, 1000, 2000, so the list can match only if it is sorted by planned
  // time.
  const auto late = repo.create("r1", DateTime::fromSeconds(3000), "tiktok").get();
  const auto early = repo.create("r2", DateTime::fromSeconds(1000), "instagram", 0, "hook").get();
  const auto middle = repo.create("r1", DateTime::fromSeconds(2000), "mastodon").get();
  testing::Collector entries(repo.watchAllWithReels());
  const auto& first = entries.next();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].schedule.id, early.id);
  EXPECT_EQ(first[0].schedule.note, "hook");
  EXPECT_EQ(first[0].reel.id, "r2");
  EXPECT_EQ(first[1].schedule.id, middle.id);
  EXPECT_EQ(first[1].schedule.platform, "mastodon");
  EXPECT_EQ(first[2].schedule.id, late.id);

  ASSERT_EQ(repo.setStatus(middle.id, "due", DateTime::fromSeconds(2500)).get(), 1);
  // "middle" is still second, since a status change does not move it. Each write is matched by one
  // `next()`; the value after "done" is discarded so that `moved` below does not receive it.
  EXPECT_EQ(entries.next()[1].schedule.status, "due");
  ASSERT_EQ(repo.setStatus(late.id, "done").get(), 1);
  (void)entries.next();
  auto active = repo.activeSchedules().get();
  // A "due" entry still counts as active and a "done" one does not, which leaves "early" and
  // "middle".
  EXPECT_EQ(active.size(), 2u);

  // Moving from 2000 to 500 puts the entry ahead of "early" (1000). Rescheduling also resets "due"
  // to "scheduled", drops the snooze at 2500 and records the zone name again.
  ASSERT_EQ(repo.reschedule(middle.id, DateTime::fromSeconds(500)).get(), 1);
  const auto& moved = entries.next();
  EXPECT_EQ(moved[0].schedule.id, middle.id);
  EXPECT_EQ(moved[0].schedule.status, "scheduled");
  EXPECT_FALSE(moved[0].schedule.snoozedUntil);
  EXPECT_EQ(moved[0].schedule.timeZone, "WIB");

  // The reel's deletion cascades to its schedules and re-runs the list.
  store.t.db->run([](DbSession& s) { s.deleteWhere(reelsTable(), "\"id\" = ?", {"r1"}); });
  // "middle" and "late" both belong to "r1", so only the entry of "r2" remains.
  const auto& left = entries.next();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].schedule.id, early.id);
  EXPECT_EQ(repo.remove(early.id).get(), 1);
  EXPECT_TRUE(entries.next().empty());
}

TEST(ExportRepository, LatestForReelIsTheNewestExportOfThatReel) {
  ScheduleStore store;
  store.t.db->run([](DbSession& s) {
    // Ids follow insertion: e0 at 10, e1 at 30, e2 at 20, all for "r1", and e3 at 99 for "r2". The
    // answer for "r1" is e1, neither its last inserted row (e2) nor the newest overall (e3).
    int n = 0;
    for (const auto& [reel, seconds] : std::vector<std::pair<std::string, int64_t>>{
             {"r1", 10}, {"r1", 30}, {"r1", 20}, {"r2", 99}}) {
      s.insert(ExportRow{"e" + std::to_string(n++), reel, "tiktok", std::nullopt, std::nullopt,
                         std::nullopt, "rendered", DateTime::fromSeconds(seconds)});
    }
  });
  const ExportRepository exports(store.t.db);
  EXPECT_EQ(exports.latestForReel("r1").get()->id, "e1");
  EXPECT_EQ(exports.latestForReel("r2").get()->id, "e3");
  EXPECT_FALSE(exports.latestForReel("r3").get());
}

}  // namespace
}  // namespace tandrel
