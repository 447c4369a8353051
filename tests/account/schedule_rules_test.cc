/*
 * Checks the rules that work on a schedule row alone: how platform names are stored and read back,
 * which rows count as missed, and which reminder a row still waits for. The rows are built in
 * memory around one fixed planned instant, and the current time is passed in, so no clock or
 * database takes part. Each expected time is therefore an offset from that instant.
 */
#include "account/schedule_rules.h"

#include <gtest/gtest.h>

#include "account/schedule_platform.h"

namespace tandrel {
namespace {

constexpr int64_t kPlanned = 1'760'000'000;  // whole seconds, UTC

// The lead is in minutes but the snooze is in epoch seconds, as the two rules take them. Each row
// gets the id "s1", so a test that must tell rows apart overwrites it.
ScheduleRow planned(const std::string& status, int64_t lead = 15,
                    std::optional<int64_t> snoozed = std::nullopt) {
  ScheduleRow row;
  row.id = "s1";
  row.status = status;
  row.scheduledAt = DateTime::fromSeconds(kPlanned);
  row.remindBeforeMinutes = lead;
  if (snoozed) row.snoozedUntil = DateTime::fromSeconds(*snoozed);
  return row;
}

TEST(SchedulePlatform, StoredNamesReadBackAndUnknownNamesAreOther) {
  for (const auto platform : schedulePlatforms()) {
    EXPECT_EQ(schedulePlatformByName(schedulePlatformName(platform)), platform);
  }
  // Names match exactly: a capital letter or a trailing space already makes the name unknown.
  for (const char* unknown : {"mastodon", "", "TikTok", "tiktok "}) {
    EXPECT_EQ(schedulePlatformByName(unknown), SchedulePlatform::other) << unknown;
  }
  EXPECT_FALSE(schedulePlatformUploadPage(SchedulePlatform::other));
  EXPECT_EQ(schedulePlatformUploadPage(SchedulePlatform::tiktok), "https://www.tiktok.com/upload");
}

TEST(MissedSchedules, StalledRowsMoreThanThirtyMinutesLate) {
  // The limit itself is not yet missed: 1800 seconds late gives false, 1801 gives true. A due row
  // stays out however late it is.
  const struct {
    const char* status;
    int64_t lateSeconds;
    bool missed;
  } cases[] = {
      {"reminded", 31 * 60, true},      {"scheduled", 31 * 60, true}, {"due", 31 * 60, false},
      {"reminded", 30 * 60, false},     {"done", 31 * 60, false},     {"skipped", 40 * 60, false},
      {"scheduled", 30 * 60 + 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.lateSeconds));
    const auto now = DateTime::fromSeconds(kPlanned + c.lateSeconds);
    EXPECT_EQ(missedSchedules({planned(c.status)}, now).size(), c.missed ? 1u : 0u);
  }
  // The due row between the two is dropped, and the others keep their input order.
  auto first = planned("scheduled");
  first.id = "a";
  auto second = planned("reminded");
  second.id = "b";
  const auto missed =
      missedSchedules({first, planned("due"), second}, DateTime::fromSeconds(kPlanned + 3600));
  ASSERT_EQ(missed.size(), 2u);
  EXPECT_EQ(missed[0].id, "a");
  EXPECT_EQ(missed[1].id, "b");
}

TEST(PendingReminder, FollowsTheStatusLeadAndSnooze) {
  const int64_t snoozed = kPlanned + 900;
  const struct {
    const char* status;
    int64_t lead;
    std::optional<int64_t> snoozed;
    std::optional<ReminderKind> kind;
    // Epoch seconds; the 0 in rows without a kind is never compared, because the loop goes on
    // before that.
    int64_t at;
  } cases[] = {
      {"scheduled", 15, std::nullopt, ReminderKind::early, kPlanned - 15 * 60},
      {"scheduled", 0, std::nullopt, ReminderKind::due, kPlanned},
      {"scheduled", -5, std::nullopt, ReminderKind::due, kPlanned},
      {"scheduled", 15, snoozed, ReminderKind::early, kPlanned - 15 * 60},
      {"reminded", 15, std::nullopt, ReminderKind::due, kPlanned},
      {"reminded", 0, snoozed, ReminderKind::due, kPlanned},
      {"due", 15, std::nullopt, std::nullopt, 0},
      {"due", 0, snoozed, ReminderKind::snooze, snoozed},
      {"done", 15, snoozed, std::nullopt, 0},
      {"skipped", 0, std::nullopt, std::nullopt, 0},
      {"posted", 15, std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " lead " + std::to_string(c.lead) +
                 (c.snoozed ? " snoozed" : ""));
    const auto reminder = pendingReminder(planned(c.status, c.lead, c.snoozed));
    // A mismatch ends the test here, so the code below never dereferences an empty kind.
    ASSERT_EQ(reminder.has_value(), c.kind.has_value());
    if (!reminder) continue;
    EXPECT_EQ(reminder->kind, *c.kind);
    EXPECT_EQ(reminder->at.seconds(), c.at);
    EXPECT_TRUE(reminder->at.isUtc);
  }
}

}  // namespace
}  // namespace tandrel
