/*
 * Wires the scheduler through the provider container and follows a notification from delivery to
 * its effect. The database, messenger and window action are replaced by test ones, and the rest
 * comes from the real providers. Opening must show the window and set the pending route, snoozing
 * must only write to the row, and disposing the container must stop the scheduler.
 */
#include "account/schedule_providers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "account/reminder_scheduler.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db_test_support.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/schedule_repository.h"
#include "core/shell_providers.h"

namespace tandrel {
namespace {

using nlohmann::json;

TEST(ReminderSchedulerProvider, NotificationsOpenTheScheduleAndDisposalStopsTheScheduler) {
  testing::TestDatabase t;
  t.db->run([](DbSession& s) {
    s.insert(testing::sampleProject("p1"));
    s.insert(testing::sampleReel("r1", "p1"));
  });
  Messenger messenger;
  std::vector<std::string> shownIds;
  messenger.setHandler(ChannelSide::platform, channels::kNotifications,
                       [&](const std::string& method, const json& arguments) -> json {
                         if (method == "show") shownIds.push_back(arguments.at("id"));
                         return nullptr;
                       });
  int windowShown = 0;
  // Held by pointer so that the test can destroy it midway and use the scheduler afterwards.
  auto container = std::make_unique<Container>(std::vector<ProviderOverride>{
      databaseProvider.overrideWithValue(t.db),
      messengerProvider.overrideWithValue(&messenger),
      showWindowActionProvider.overrideWithValue(ShowWindowAction([&] { ++windowShown; })),
  });
  const auto repo = container->read(scheduleRepositoryProvider);
  const auto row =
      repo->create("r1", DateTime{DateTime::now().sinceEpoch - std::chrono::minutes(1)}, "youtube",
                   0)
          .get();
  testing::Collector entries(container->read(scheduleEntriesProvider));
  EXPECT_EQ(entries.next().at(0).schedule.id, row.id);

  const auto scheduler = container->read(reminderSchedulerProvider);
  std::optional<int> delivered;
  scheduler->checkNow([&](int n) { delivered = n; });
  ASSERT_TRUE(runMainLoopUntil([&] { return delivered.has_value(); }, 5000));
  EXPECT_EQ(*delivered, 1);
  ASSERT_EQ(shownIds.size(), 1u);

  const auto route = container->read(pendingRouteProvider);
  int routeRequests = 0;
  const auto listening = route->listen([&] { ++routeRequests; });
  // A click on the body and the first action must do the same thing. The index -1 is sent as null.
  const struct {
    const char* event;
    int index;
  } opens[] = {{"click", -1}, {"action", 0}};
  for (const auto& open : opens) {
    SCOPED_TRACE(open.event);
    messenger.send(ChannelSide::application, channels::kNotifications, "onNotificationEvent",
                   {{"id", shownIds[0]},
                    {"event", open.event},
                    {"index", open.index < 0 ? json() : json(open.index)}});
  }
  EXPECT_EQ(windowShown, 2);
  // Both opens set the same id, yet listeners hear of each, so opening the same schedule twice
  // still navigates.
  EXPECT_EQ(routeRequests, 2);
  EXPECT_EQ(route->state(), row.id);

  messenger.send(ChannelSide::application, channels::kNotifications, "onNotificationEvent",
                 {{"id", shownIds[0]}, {"event", "action"}, {"index", 1}});
  // The snooze is written asynchronously, so the row is polled.
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return repo->findWithReel(row.id).get()->schedule.snoozedUntil.has_value(); }, 5000));
  // Snoozing does not bring the window forward.
  EXPECT_EQ(windowShown, 2);

  container.reset();
  std::optional<int> afterDisposal;
  scheduler->checkNow([&](int n) { afterDisposal = n; });
  // No main loop runs in between: a disposed scheduler answers at once with 0, so a caller is not
  // left waiting.
  EXPECT_EQ(afterDisposal, 0);
  EXPECT_FALSE(scheduler->checking());
}

}  // namespace
}  // namespace tandrel
