/*
 * Measures reminder scheduling over a database file on disk: how long a check keeps the GLib main
 * loop from turning when 10,000 schedules are stored, and how late notifications come for 20
 * reminders a second apart. Each benchmark fills a throwaway database and connects a scheduler to
 * a channel handler that notes the time of a show call instead of displaying anything. The
 * benchmarks turn the main loop themselves while they wait, and dispose the scheduler before the
 * recorder and the database go.
 */
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "account/reminder_scheduler.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/desktop_notifications.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/schedule_repository.h"
#include "core/uuid.h"

namespace tandrel {
namespace {

// A database file in a folder of its own, removed afterwards.
struct BenchDatabase {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench-reminders-" + newUuidV4());
  std::shared_ptr<AppDatabase> db;
  BenchDatabase() {
    std::filesystem::create_directories(dir);
    db = AppDatabase::open(dir / "tandrel.sqlite");
    db->run([](DbSession& s) {
      const DateTime now = DateTime::now();
      s.insert(Project{"p", "Bench", "/tmp/p", "local", now, now});
      ReelRow reel;
      reel.id = "r";
      reel.projectId = "p";
      reel.title = "Reel";
      reel.aspectRatio = "portrait9x16";
      reel.reframe = "center";
      reel.createdAt = reel.updatedAt = now;
      s.insert(reel);
    });
  }
  ~BenchDatabase() {
    // Gives up this reference before the folder is deleted. Declare a BenchDatabase ahead of the
    // locals that share db, so that they are destroyed first.
    db.reset();
    std::filesystem::remove_all(dir);
  }
};

// Notifications that only record when they were asked to show.
struct RecordingNotifications {
  // The notifications object keeps a pointer to this messenger, so the messenger is declared first
  // and destroyed last.
  Messenger messenger;
  std::vector<DateTime> shownAt;
  std::shared_ptr<DesktopNotifications> notifications;
  RecordingNotifications() {
    // The handler captures this, so the struct must stay where it was built: a copy or move would
    // leave it recording into the old object.
    messenger.setHandler(ChannelSide::platform, channels::kNotifications,
                         [this](const std::string& method, const nlohmann::json&) {
                           if (method == "show") shownAt.push_back(DateTime::now());
                           return nlohmann::json();
                         });
    notifications = std::make_shared<DesktopNotifications>(&messenger);
  }
};

// The longest stretch the main loop went without running a 1 ms probe,
// while fn's work is under way.
template <class Fn>
double longestMainLoopStallMs(Fn run) {
  // Taken before run() is called, so time that run() itself spends on this thread counts as a
  // stall too.
  gint64 last = g_get_monotonic_time();
  gint64 longest = 0;
  // The timer does no work; it wakes the blocking iteration below about every millisecond even
  // when nothing else happens. A callback that holds the loop for 12 ms therefore shows up as a
  // gap of about 12 ms.
  const guint probe = g_timeout_add(
      1,
      [](gpointer data) -> gboolean {
        (void)data;
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  // run gets this local by reference and must have it set from the main loop, on this thread. The
  // function does not return before it is true, so the reference stays valid until then.
  bool done = false;
  run(done);
  while (!done) {
    g_main_context_iteration(nullptr, TRUE);
    const gint64 now = g_get_monotonic_time();
    longest = std::max(longest, now - last);
    last = now;
  }
  g_source_remove(probe);
  return double(longest) / 1000.0;
}

// One check over 10,000 schedules, 6,000 of them active and none due: both
// reads of the check, on the worker, and what the main loop does with them.
void BM_CheckOver10000Schedules(benchmark::State& state) {
  BenchDatabase bench;
  const DateTime now = DateTime::now();
  bench.db->run([&](DbSession& s) {
    s.transaction([&] {
      const char* statuses[] = {"scheduled", "reminded", "due", "done", "skipped"};
      for (int i = 0; i < 10'000; ++i) {
        ScheduleRow row;
        row.id = newUuidV4();
        row.reelId = "r";
        row.platform = "tiktok";
        // Times run from 1 to 500 hours ahead, which keeps even the nearest schedule from falling
        // due during the run.
        row.scheduledAt = DateTime{now.sinceEpoch + std::chrono::hours(1 + i % 500)};
        row.status = statuses[i % 5];
        row.createdAt = now;
        s.insert(row);
      }
    });
  });
  RecordingNotifications notifications;
  auto scheduler =
      std::make_shared<ReminderScheduler>(std::make_shared<ScheduleRepository>(bench.db),
                                          notifications.notifications, [](const std::string&) {});
  double stall = 0;
  for (auto _ : state) {
    // The benchmark time covers the check up to its callback; the counter keeps the worst gap over
    // all iterations.
    stall = std::max(stall, longestMainLoopStallMs([&](bool& done) {
                       scheduler->checkNow([&](int) { done = true; });
                     }));
  }
  state.counters["main_loop_stall_ms"] = stall;
  scheduler->dispose();
}
BENCHMARK(BM_CheckOver10000Schedules)->Unit(benchmark::kMillisecond);

// 20 reminders a second apart with the real main-loop clock: how late the
// notification call comes after each planned instant.
void BM_DeliveryLatency(benchmark::State& state) {
  for (auto _ : state) {
    BenchDatabase bench;
    const auto repo = std::make_shared<ScheduleRepository>(bench.db);
    // Whole seconds, with a 3 s lead so that the 20 rows can be stored and the scheduler started
    // before the first one is due.
    const int64_t first = DateTime::now().seconds() + 3;
    std::vector<int64_t> planned;
    for (int i = 0; i < 20; ++i) {
      planned.push_back(first + i);
      (void)repo->create("r", DateTime::fromSeconds(first + i), "tiktok", 0).get();
    }
    RecordingNotifications notifications;
    auto scheduler = std::make_shared<ReminderScheduler>(repo, notifications.notifications,
                                                         [](const std::string&) {});
    scheduler->start();
    runMainLoopUntil([&] { return notifications.shownAt.size() >= planned.size(); }, 60'000);
    scheduler->dispose();
    std::vector<double> lateMs;
    for (std::size_t i = 0; i < notifications.shownAt.size(); ++i) {
      // Pairs the i-th show call with the i-th planned second, which relies on one call per
      // reminder, in order. Both sides are in microseconds: planned 100 s and shown at 100,004,000
      // gives 4.0 ms.
      lateMs.push_back(
          double(notifications.shownAt[i].sinceEpoch.count() - planned[i] * 1'000'000) / 1000.0);
    }
    std::sort(lateMs.begin(), lateMs.end());
    // Below 20 when the wait above ended before every reminder was shown; the lateness figures
    // then cover only those that were.
    state.counters["delivered"] = double(lateMs.size());
    // With 20 values this is index 10, the upper of the two middle ones; -1 means nothing was
    // shown.
    state.counters["median_late_ms"] = lateMs.empty() ? -1 : lateMs[lateMs.size() / 2];
    state.counters["max_late_ms"] = lateMs.empty() ? -1 : lateMs.back();
  }
}
// A single pass already waits about 22 s, the 3 s lead plus 19 s to the last reminder.
BENCHMARK(BM_DeliveryLatency)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
