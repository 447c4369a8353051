#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/app_database.h"

namespace tandrel {

// A schedule row with the reel it plans to post.
struct ScheduleEntry {
  ReelRow reel;
  ScheduleRow schedule;
  bool operator==(const ScheduleEntry&) const = default;
};

// The posting schedule (table "schedules"). Instants are written as UTC
// whole seconds; each call runs on the database worker when awaited.
class ScheduleRepository {
 public:
  explicit ScheduleRepository(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

  // A new "scheduled" row (new id, created now, the local zone's
  // abbreviation at the planned instant); a plain insert.
  DbCall<ScheduleRow> create(std::string reelId, DateTime scheduledAt, std::string platform,
                             int64_t remindBeforeMinutes = 15, std::string note = {}) const;
  // Writes the status; snoozed_until becomes snoozedUntil when given, null
  // when not given and clearSnooze is set, and stays otherwise. Answers the
  // number of rows changed.
  DbCall<int64_t> setStatus(std::string id, std::string status,
                            std::optional<DateTime> snoozedUntil = std::nullopt,
                            bool clearSnooze = false) const;
  // Moves the plan to a new instant: "scheduled" again, no snooze.
  DbCall<int64_t> reschedule(std::string id, DateTime scheduledAt) const;
  DbCall<int64_t> remove(std::string id) const;
  // Rows "scheduled", "reminded" or "due", in no particular order.
  DbCall<std::vector<ScheduleRow>> activeSchedules() const;
  DbCall<std::optional<ScheduleEntry>> findWithReel(std::string id) const;
  // Every schedule with its reel, by planned instant; again after each change
  // of either table.
  std::shared_ptr<QueryStream<std::vector<ScheduleEntry>>> watchAllWithReels() const;

 private:
  std::shared_ptr<AppDatabase> db_;
};

// The abbreviation of the local time zone in force at that instant ("WIB",
// "CEST").
std::string localZoneAbbreviationAt(DateTime instant);

}  // namespace tandrel
