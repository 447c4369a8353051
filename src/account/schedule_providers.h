#pragma once

#include <memory>
#include <vector>

#include "core/db/query_stream.h"
#include "core/provider.h"

// The posting schedule's entries of the container.

namespace tandrel {

class ReminderScheduler;
struct ScheduleEntry;

// Every schedule with its reel, by planned instant; the calendar, the list
// and today's uploads watch it.
extern const Provider<std::shared_ptr<QueryStream<std::vector<ScheduleEntry>>>>
    scheduleEntriesProvider;
// Not started until the start-up starts it. Its notifications bring the
// window forward and hand the schedule's id to the schedule screen through
// pendingRouteProvider. Disposing it stops its timers and its resume watch.
extern const Provider<std::shared_ptr<ReminderScheduler>> reminderSchedulerProvider;

}  // namespace tandrel
