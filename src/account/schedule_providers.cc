#include "account/schedule_providers.h"

#include "account/reminder_scheduler.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/schedule_repository.h"
#include "core/shell_providers.h"

namespace tandrel {

const Provider<std::shared_ptr<QueryStream<std::vector<ScheduleEntry>>>> scheduleEntriesProvider{
    "scheduleEntriesProvider",
    [](ProviderRef& ref) { return ref.watch(scheduleRepositoryProvider)->watchAllWithReels(); }};

const Provider<std::shared_ptr<ReminderScheduler>> reminderSchedulerProvider{
    "reminderSchedulerProvider", [](ProviderRef& ref) {
      const ShowWindowAction showWindow = ref.read(showWindowActionProvider);
      const auto route = ref.read(pendingRouteProvider);
      auto scheduler = std::make_shared<ReminderScheduler>(
          ref.watch(scheduleRepositoryProvider), ref.read(desktopNotificationsProvider),
          [showWindow, route](const std::string& scheduleId) {
            if (showWindow) showWindow();
            route->set(scheduleId);
          });
      ref.onDispose([scheduler] { scheduler->dispose(); });
      return scheduler;
    }};

}  // namespace tandrel
