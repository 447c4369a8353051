/*
 * Decides from a schedule row's status and times whether it is missed and which reminder comes
 * next. Both decisions are plain functions of their arguments, with no state and no clock of their
 * own.
 */
#include "account/schedule_rules.h"

#include <chrono>

namespace tandrel {

std::string_view reminderKindName(ReminderKind kind) {
  switch (kind) {
    case ReminderKind::early:
      return "early";
    case ReminderKind::due:
      return "due";
    case ReminderKind::snooze:
      return "snooze";
  }
  return {};
}

std::vector<ScheduleRow> missedSchedules(const std::vector<ScheduleRow>& rows, DateTime now) {
  constexpr std::chrono::microseconds kGrace = std::chrono::minutes(30);
  std::vector<ScheduleRow> missed;
  for (const auto& row : rows) {
    const bool stalled =
        row.status == schedule_status::kScheduled || row.status == schedule_status::kReminded;
    // The comparison is strict: a post planned for 10:00 is not yet missed at exactly 10:30, but
    // is one microsecond later.
    if (stalled && row.scheduledAt.sinceEpoch + kGrace < now.sinceEpoch) missed.push_back(row);
  }
  return missed;
}

std::optional<PendingReminder> pendingReminder(const ScheduleRow& row) {
  const DateTime at{row.scheduledAt.sinceEpoch, true};
  if (row.status == schedule_status::kScheduled) {
    // Without a lead time of at least one minute the early step is left out. With 60 minutes, a
    // post at 19:05 gives an early reminder at 18:05, even if that has already passed.
    if (row.remindBeforeMinutes < 1) return PendingReminder{row, at, ReminderKind::due};
    const DateTime early{at.sinceEpoch - std::chrono::minutes(row.remindBeforeMinutes), true};
    return PendingReminder{row, early, ReminderKind::early};
  }
  if (row.status == schedule_status::kReminded) return PendingReminder{row, at, ReminderKind::due};
  if (row.status == schedule_status::kDue && row.snoozedUntil) {
    return PendingReminder{row, DateTime{row.snoozedUntil->sinceEpoch, true}, ReminderKind::snooze};
  }
  return std::nullopt;
}

}  // namespace tandrel
