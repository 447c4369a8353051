#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/db/date_time.h"
#include "core/db/query_stream.h"
#include "core/provider.h"

// The posting schedule's entries of the container.

namespace tandrel {

class ReminderScheduler;
struct ScheduleEntry;
struct ReelRow;

// The current instant as the posting schedule's screens and reminders see
// it; DateTime::now unless a test fixes it.
using ScheduleClock = std::function<DateTime()>;
extern const Provider<ScheduleClock> scheduleClockProvider;

// Every schedule with its reel, by planned instant; the calendar, the list
// and today's uploads watch it.
extern const Provider<std::shared_ptr<QueryStream<std::vector<ScheduleEntry>>>>
    scheduleEntriesProvider;
// Every reel of every project, in the table's order.
extern const Provider<std::shared_ptr<QueryStream<std::vector<ReelRow>>>> allReelsProvider;
// Not started until the start-up starts it. Its notifications bring the
// window forward and hand the schedule's id to the schedule screen through
// pendingRouteProvider. Disposing it stops its timers and its resume watch.
extern const Provider<std::shared_ptr<ReminderScheduler>> reminderSchedulerProvider;

}  // namespace tandrel
