/*
 * Runs a reminder scheduler against a real database file while the test moves time by hand. The
 * rig holds two clocks: a manual monotonic one that drives timers, and a wall clock computed from
 * it plus a jump, which decides what is due. A test plans rows, starts the scheduler or asks for a
 * check, lets the main loop settle, then compares the recorded notifications, the row statuses and
 * the log. Uses of a notification travel back through the same messenger, as the desktop would
 * send them. Two tests also put a private system bus in place for the suspend and resume signal.
 */
#include "account/reminder_scheduler.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/db/schema.h"
#include "core/db_test_support.h"
#include "core/desktop_notifications.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/schedule_repository.h"
#include "core/sleep_resume_watch.h"
#include "l10n/current_texts.h"
#include "support/manual_clock.h"
#include "support/private_bus.h"
#include "support/scoped_time_zone.h"
#include "transcribe/log_capture.h"

namespace tandrel {
namespace {

using nlohmann::json;

// Takes only a time of day: the date is fixed, so no plan can cross midnight. "19:00:00" is
// 12:00:00 UTC.
DateTime jakarta(const std::string& time) {
  return DateTime::parseIso8601("2026-12-16T" + time + "+07:00");
}

// A scheduler over a database file, a manual monotonic clock and a wall
// clock that moves with it (plus any jump the test makes), with a fake
// notifications plug-in that records what it shows and when.
struct ReminderRig {
  struct Shown {
    json arguments;
    DateTime at;
  };

  // First member, so the zone is set before anything else is built and restored after the rest is
  // gone. localClock() and the "scheduled 19:00" texts depend on it.
  testing::ScopedTimeZone zone{"Asia/Jakarta"};
  testing::TempDir dir;
  std::shared_ptr<AppDatabase> db = AppDatabase::open(dir / "tandrel.sqlite");
  std::shared_ptr<ScheduleRepository> repo = std::make_shared<ScheduleRepository>(db);
  Messenger messenger;
  std::shared_ptr<DesktopNotifications> notifications =
      std::make_shared<DesktopNotifications>(&messenger);
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  // Must follow clock, because its initializer reads it. wall() measures elapsed time from this
  // point.
  TimerClock::TimePoint clockStart = clock->now();
  DateTime wallStart;
  // Moves the wall clock alone. No timer fires because of it, which is how a suspend or a closed
  // program is imitated.
  std::chrono::microseconds wallJump{0};
  bool available = true;
  std::vector<Shown> shown;
  std::vector<std::string> opened;
  // Declared last, so the rig lets go of it before the members that its callbacks reach through
  // this.
  std::shared_ptr<ReminderScheduler> scheduler;

  explicit ReminderRig(const std::string& start) : wallStart(jakarta(start)) {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    db->run([](DbSession& s) {
      s.insert(testing::sampleProject("p1"));
      s.insert(testing::sampleReel("r1", "p1"));
      s.insert(testing::sampleReel("r2", "p1"));
    });
    messenger.setHandler(ChannelSide::platform, channels::kNotifications,
                         [this](const std::string& method, const json& arguments) -> json {
                           // Throws before anything is recorded, so a refused "show" leaves no
                           // entry in shown.
                           if (!available) throw PlatformException("unavailable", "no server");
                           if (method == "show") shown.push_back({arguments, wall()});
                           return nullptr;
                         });
    // Only builds the scheduler. Each test calls start() or checkNow() itself, after its rows and
    // log capture are in place.
    restart();
  }

  // A new scheduler, as after a restart of the program.
  void restart() {
    // The old scheduler is stopped before it is replaced, otherwise two could deliver the same
    // row. On the call from the constructor there is none yet.
    if (scheduler) scheduler->dispose();
    // The repository, plug-in and clock are kept across restarts, so only what the scheduler holds
    // in memory is lost. The wall clock goes in as a function, so a later change to wallJump is
    // seen at the next reading.
    scheduler = std::make_shared<ReminderScheduler>(
        repo, notifications, [this](const std::string& id) { opened.push_back(id); }, clock,
        [this] { return wall(); });
  }

  // With a start of 18:40:10, 290 seconds on the manual clock and no jump, this gives 18:45:00.
  DateTime wall() const {
    return {wallStart.sinceEpoch +
                std::chrono::duration_cast<std::chrono::microseconds>(clock->now() - clockStart) +
                wallJump,
            true};
  }

  // Lets every check finish, zero-length wake timers included.
  void settle() {
    do {
      EXPECT_TRUE(runMainLoopUntil([&] { return !scheduler->checking(); }, 5000));
      // Advancing by zero fires timers that are already due without moving time. One of them may
      // begin a new check, hence the loop.
      clock->advance(0);
    } while (scheduler->checking());
  }

  // Moves both clocks on a second at a time.
  void advanceTo(const std::string& time) {
    // Small steps matter because shown records wall() at delivery: one big step would stamp a
    // reminder with the target time instead of its own second. A target already reached only
    // settles.
    const DateTime target = jakarta(time);
    settle();
    while (wall().sinceEpoch < target.sinceEpoch) {
      clock->advance(1000);
      settle();
    }
  }

  // The lead is in minutes: 15 with a 19:00 plan puts the early reminder at 18:45, and 0 means no
  // early reminder.
  ScheduleRow plan(const std::string& reel, const std::string& time, int64_t lead,
                   const std::string& platform = "tiktok") {
    return repo->create(reel, jakarta(time), platform, lead).get();
  }

  ScheduleRow row(const std::string& id) { return repo->findWithReel(id).get()->schedule; }

  int checkNowAndWait() {
    std::optional<int> delivered;
    scheduler->checkNow([&](int n) { delivered = n; });
    EXPECT_TRUE(runMainLoopUntil([&] { return delivered.has_value(); }, 5000));
    // -1 means the callback never ran, which differs from a check that delivered 0.
    return delivered.value_or(-1);
  }

  // The plug-in reports a use of the notification shown at that index.
  void use(std::size_t shownIndex, const std::string& event, int index = -1) {
    messenger.send(ChannelSide::application, channels::kNotifications, "onNotificationEvent",
                   {{"id", shown.at(shownIndex).arguments.at("id")},
                    {"event", event},
                    {"index", index < 0 ? json() : json(index)}});
  }
};

std::string localClock(const DateTime& at) {
  // The false flag gives local text; skipping the 11 characters of date and separator leaves
  // HH:MM:SS.
  return DateTime{at.sinceEpoch, false}.toText().substr(11, 8);
}

TEST(ReminderScheduler, EarlyFromTheWakeTimerThenDueAndOneReminderWithoutLead) {
  ReminderRig rig("18:40:10");
  const auto withLead = rig.plan("r1", "19:00:00", 15);
  const auto withoutLead = rig.plan("r2", "19:10:00", 0, "instagram");
  testing::LogCapture log("ReminderScheduler");
  rig.scheduler->start();
  // Half an hour beyond the last plan, so that a repeated reminder would show up as a fourth
  // entry.
  rig.advanceTo("19:40:00");

  // The periodic ticks fall on :10 and :40; the wake timer armed by the
  // 18:44:40 tick brings the early reminder to its exact second.
  ASSERT_EQ(rig.shown.size(), 3u);
  EXPECT_EQ(localClock(rig.shown[0].at), "18:45:00");
  EXPECT_EQ(rig.shown[0].arguments.at("title"), "Upload to TikTok soon");
  EXPECT_EQ(rig.shown[0].arguments.at("body"), "\"Reel r1\" • scheduled 19:00");
  // The order is part of the contract: a use reports only the position, 0 to open and 1 to snooze.
  EXPECT_EQ(rig.shown[0].arguments.at("actions"), (json{"Open Upload Kit", "Snooze 15 minutes"}));
  EXPECT_EQ(localClock(rig.shown[1].at), "19:00:00");
  EXPECT_EQ(rig.shown[1].arguments.at("title"), "Time to upload to TikTok");
  EXPECT_EQ(localClock(rig.shown[2].at), "19:10:00");
  EXPECT_EQ(rig.shown[2].arguments.at("title"), "Time to upload to Instagram");
  // "due" rows without a snooze stay quiet.
  EXPECT_EQ(rig.row(withLead.id).status, "due");
  EXPECT_EQ(rig.row(withoutLead.id).status, "due");

  std::vector<std::string> lines;
  for (const auto& record : log.records()) lines.push_back(record.message);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"reminder early for Reel r1", "reminder due for Reel r1",
                                      "reminder due for Reel r2"}));
}

TEST(ReminderScheduler, APlanThatPassedWhileClosedGivesEarlyThenDueAtStart) {
  ReminderRig rig("18:00:00");
  const auto row = rig.plan("r1", "19:00:00", 15);
  // The plan is in the database, but the new scheduler has no timer armed for it.
  rig.restart();
  rig.wallJump = std::chrono::minutes(80);  // the program was closed until 19:20
  rig.scheduler->start();
  rig.settle();
  // At 19:20 both 18:45 and 19:00 have passed. Neither reminder is dropped or merged, and they
  // arrive in order without the clock moving.
  ASSERT_EQ(rig.shown.size(), 2u);
  EXPECT_EQ(rig.shown[0].arguments.at("title"), "Upload to TikTok soon");
  EXPECT_EQ(rig.shown[1].arguments.at("title"), "Time to upload to TikTok");
  EXPECT_EQ(localClock(rig.shown[1].at), "19:20:00");
  EXPECT_EQ(rig.row(row.id).status, "due");
}

TEST(ReminderScheduler, NotificationUseOpensOrSnoozesAndTheSnoozeRemindsOnce) {
  ReminderRig rig("19:00:00");
  const auto row = rig.plan("r1", "19:00:00", 0);
  rig.scheduler->start();
  rig.settle();
  ASSERT_EQ(rig.shown.size(), 1u);
  EXPECT_EQ(rig.notifications->openCount(), 1u);

  rig.use(0, "click");
  // Opening does not use up the callbacks, so a second use of the same notification still works.
  rig.use(0, "action", 0);
  EXPECT_EQ(rig.opened, (std::vector<std::string>{row.id, row.id}));

  rig.advanceTo("19:02:00");
  rig.use(0, "action", 1);
  rig.settle();
  const auto snoozed = rig.row(row.id);
  EXPECT_EQ(snoozed.status, "due");
  ASSERT_TRUE(snoozed.snoozedUntil);
  // The snooze counts from the moment of use, 19:02 plus 15 minutes, not from the planned 19:00.
  EXPECT_EQ(snoozed.snoozedUntil->seconds(), jakarta("19:17:00").seconds());

  rig.advanceTo("20:00:00");
  ASSERT_EQ(rig.shown.size(), 2u);
  EXPECT_EQ(localClock(rig.shown[1].at), "19:17:00");
  EXPECT_EQ(rig.shown[1].arguments.at("title"), "Time to upload to TikTok");
  // Cleared on delivery; a value left in place would make the "due" row remind again.
  EXPECT_FALSE(rig.row(row.id).snoozedUntil);

  // The server closed the first notification: its callbacks are let go.
  rig.use(0, "closed");
  // The one still open is the 19:17 reminder.
  EXPECT_EQ(rig.notifications->openCount(), 1u);
  rig.use(0, "click");
  EXPECT_EQ(rig.opened.size(), 2u);
}

TEST(ReminderScheduler, ChecksRunOneAfterAnotherAndSkipDeletedRows) {
  ReminderRig rig("19:00:00");
  const auto first = rig.plan("r1", "19:00:00", 0);
  const auto second = rig.plan("r2", "18:59:00", 0);
  std::vector<int> delivered;
  rig.scheduler->checkNow([&](int n) { delivered.push_back(n); });
  rig.scheduler->checkNow([&](int n) { delivered.push_back(n); });
  // Deleted after the first check read the rows, before it delivers.
  EXPECT_EQ(rig.repo->remove(first.id).get(), 1);
  rig.settle();
  // The first check skips the deleted row and delivers r2. The second starts after it, finds r2
  // already "due" and has nothing to deliver.
  EXPECT_EQ(delivered, (std::vector<int>{1, 0}));
  ASSERT_EQ(rig.shown.size(), 1u);
  EXPECT_EQ(rig.shown[0].arguments.at("body"), "\"Reel r2\" • scheduled 18:59");
  EXPECT_EQ(rig.row(second.id).status, "due");

  // A failing read never blocks the chain.
  const auto later = rig.plan("r1", "19:00:00", 0);
  testing::LogCapture log("ReminderScheduler");
  // With the table renamed the read throws. The check must still call back, here with 0, or later
  // checks would wait forever.
  rig.db->run([](DbSession& s) { s.customStatement("ALTER TABLE schedules RENAME TO hidden;"); });
  EXPECT_EQ(rig.checkNowAndWait(), 0);
  ASSERT_FALSE(log.records().empty());
  EXPECT_EQ(log.records()[0].message, "reminder check failed");
  EXPECT_EQ(log.records()[0].level, log_level::kWarning);
  EXPECT_TRUE(log.records()[0].stackTrace);
  rig.db->run([](DbSession& s) { s.customStatement("ALTER TABLE hidden RENAME TO schedules;"); });
  // The failed check left the row untouched, so the next one still delivers it.
  EXPECT_EQ(rig.checkNowAndWait(), 1);
  EXPECT_EQ(rig.row(later.id).status, "due");
}

TEST(ReminderScheduler, WithoutNotificationsStatusesStillAdvance) {
  ReminderRig rig("18:30:00");
  const auto row = rig.plan("r1", "18:50:00", 15);
  rig.available = false;
  testing::LogCapture log("Notifications");
  rig.scheduler->start();
  rig.advanceTo("19:00:00");
  EXPECT_TRUE(rig.shown.empty());
  EXPECT_EQ(rig.row(row.id).status, "due");
  int warnings = 0;
  for (const auto& record : log.records()) {
    if (record.message == "notifications unavailable" && record.level == log_level::kWarning) {
      ++warnings;
    }
  }
  // The early reminder at 18:35 and the due one at 18:50 each try the plug-in once.
  EXPECT_EQ(warnings, 2) << "one per delivery";
  EXPECT_FALSE(rig.notifications->ready());
}

// The login manager on a private system bus.
struct FakeLoginManager {
  testing::PrivateBus bus;
  testing::ScopedEnv address{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()};
  testing::BusService service{bus.address(), "org.freedesktop.login1", [](GDBusConnection*) {}};
  void prepareForSleep(bool sleeping) {
    service.emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                 g_variant_new("(b)", sleeping));
  }
};

TEST(ReminderScheduler, AResumeFromSuspendChecksAtOnce) {
  FakeLoginManager login;
  ReminderRig rig("17:00:05");
  rig.plan("r1", "19:00:00", 0);
  rig.plan("r2", "19:30:00", 0);
  rig.scheduler->start();
  rig.settle();
  // A signal sent before the subscription is in place would be lost.
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return rig.scheduler->resumeWatch() && rig.scheduler->resumeWatch()->watching(); },
      5000));

  // Suspended for two hours: the monotonic clock stood still.
  rig.wallJump = std::chrono::hours(2);
  login.prepareForSleep(true);
  login.prepareForSleep(false);
  // The manual clock has not moved, so no tick can have caused this delivery; the signal did.
  ASSERT_TRUE(runMainLoopUntil([&] { return rig.shown.size() == 1; }, 5000));
  EXPECT_EQ(localClock(rig.shown[0].at), "19:00:05");
  rig.settle();

  // Without the signal the next tick catches up.
  rig.wallJump += std::chrono::minutes(30);
  // The next tick is 30 seconds after the start on the manual clock. At 29 seconds r2 is overdue
  // but still silent; one second later it shows, at 19:30:35.
  rig.clock->advance(29'000);
  rig.settle();
  EXPECT_EQ(rig.shown.size(), 1u);
  rig.clock->advance(1000);
  rig.settle();
  ASSERT_EQ(rig.shown.size(), 2u);
  EXPECT_EQ(localClock(rig.shown[1].at), "19:30:35");
}

TEST(ReminderScheduler, WithoutALoginManagerTheTicksStillWork) {
  testing::PrivateBus bus;
  const testing::ScopedEnv address("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
  ReminderRig rig("18:59:50");
  rig.plan("r1", "19:00:00", 0);
  testing::LogCapture log("Desktop");
  const int level = rootLogLevel();
  // The missing service is logged only at fine level, so the root level is lowered until that
  // record arrives and then put back.
  setRootLogLevel(log_level::kFine);
  rig.scheduler->start();
  ASSERT_TRUE(runMainLoopUntil([&] { return !log.records().empty(); }, 5000));
  setRootLogLevel(level);
  EXPECT_EQ(log.records()[0].level, log_level::kFine);
  EXPECT_FALSE(rig.scheduler->resumeWatch()->watching());
  rig.advanceTo("19:00:30");
  ASSERT_EQ(rig.shown.size(), 1u);
  // Starting at 18:59:50, ticks fall on :20 and :50, so the exact second comes from the wake
  // timer.
  EXPECT_EQ(localClock(rig.shown[0].at), "19:00:00");
}

}  // namespace
}  // namespace tandrel
