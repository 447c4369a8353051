/*
 * Wires the posting schedule into the container: streams of schedules and reels, a clock, and the
 * reminder scheduler built from the schedule repository, the notifications and that clock. The
 * scheduler gets the same clock provider that others can read, so replacing it there moves the
 * reminders' time as well.
 */
#include "account/schedule_providers.h"

#include "account/reminder_scheduler.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/reel_repository.h"
#include "core/schedule_repository.h"
#include "core/shell_providers.h"

namespace tandrel {

const Provider<std::shared_ptr<QueryStream<std::vector<ScheduleEntry>>>> scheduleEntriesProvider{
    "scheduleEntriesProvider",
    [](ProviderRef& ref) { return ref.watch(scheduleRepositoryProvider)->watchAllWithReels(); }};

const Provider<ScheduleClock> scheduleClockProvider{
    "scheduleClockProvider", [](ProviderRef&) { return ScheduleClock(&DateTime::now); }};

const Provider<std::shared_ptr<QueryStream<std::vector<ReelRow>>>> allReelsProvider{
    "allReelsProvider",
    [](ProviderRef& ref) { return ref.watch(reelRepositoryProvider)->watchAllReels(); }};

const Provider<std::shared_ptr<ReminderScheduler>> reminderSchedulerProvider{
    "reminderSchedulerProvider", [](ProviderRef& ref) {
      const ShowWindowAction showWindow = ref.read(showWindowActionProvider);
      const auto route = ref.read(pendingRouteProvider);
      auto scheduler = std::make_shared<ReminderScheduler>(
          ref.watch(scheduleRepositoryProvider), ref.read(desktopNotificationsProvider),
          [showWindow, route](const std::string& scheduleId) {
            if (showWindow) showWindow();
            route->set(scheduleId);
          },
          mainLoopTimerClock(), ref.read(scheduleClockProvider));
      // The captured pointer keeps the scheduler alive until its dispose has run.
      ref.onDispose([scheduler] { scheduler->dispose(); });
      return scheduler;
    }};

}  // namespace tandrel
