#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/db/row_records.h"

// The rules of the posting schedule that need no database: which rows are
// missed and which reminder a row produces next.

namespace tandrel {

// Status texts of a schedule row. The first three are active.
namespace schedule_status {
inline constexpr const char* kScheduled = "scheduled";
inline constexpr const char* kReminded = "reminded";
inline constexpr const char* kDue = "due";
inline constexpr const char* kDone = "done";
inline constexpr const char* kSkipped = "skipped";
}  // namespace schedule_status

enum class ReminderKind { early, due, snooze };
std::string_view reminderKindName(ReminderKind kind);

struct PendingReminder {
  ScheduleRow schedule;
  DateTime at;
  ReminderKind kind = ReminderKind::due;
  bool operator==(const PendingReminder&) const = default;
};

// The rows, in their order, still "scheduled" or "reminded" whose planned
// instant lies more than 30 minutes before now.
std::vector<ScheduleRow> missedSchedules(const std::vector<ScheduleRow>& rows, DateTime now);

// The next reminder the row produces; none for a "due" row without a snooze
// and for finished or unknown statuses.
std::optional<PendingReminder> pendingReminder(const ScheduleRow& row);

}  // namespace tandrel
