#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/schedule_rules.h"
#include "core/main_loop.h"
#include "core/timer_clock.h"

namespace tandrel {

class DesktopNotifications;
class ScheduleRepository;
class SleepResumeWatch;
struct ScheduleEntry;

// Turns the posting schedule into desktop notifications while the program
// runs: an early reminder before a planned upload, a due reminder at its
// time and a repeated one after a snooze. Polls every 30 seconds and, when
// the next reminder is at most 30 seconds away, wakes exactly then. Checks
// run one after another in the order asked for. Main thread only.
class ReminderScheduler : public std::enable_shared_from_this<ReminderScheduler> {
 public:
  using OpenSchedule = std::function<void(const std::string& scheduleId)>;
  using WallClock = std::function<DateTime()>;
  // The number of reminders a check delivered.
  using CheckDone = std::function<void(int delivered)>;

  static constexpr std::chrono::seconds kPeriod{30};
  static constexpr std::chrono::minutes kSnoozeLength{15};

  ReminderScheduler(std::shared_ptr<ScheduleRepository> repository,
                    std::shared_ptr<DesktopNotifications> notifications, OpenSchedule openSchedule,
                    std::shared_ptr<TimerClock> clock = mainLoopTimerClock(),
                    WallClock wallClock = &DateTime::now);
  ~ReminderScheduler();
  ReminderScheduler(const ReminderScheduler&) = delete;
  ReminderScheduler& operator=(const ReminderScheduler&) = delete;

  // Creates the periodic timer (first call only), watches for resumes from
  // suspend, and runs a check.
  void start();
  // Queues a check behind the running one; a failed check is logged and
  // counts 0, and never holds up the next.
  void checkNow(CheckDone done = nullptr);
  // Makes the row "due" again at now + length, then checks. written, when
  // given, gets the write's outcome (its error is then not logged here).
  void snooze(const std::string& scheduleId, std::chrono::minutes length = kSnoozeLength,
              std::function<void(Result<void>)> written = nullptr);
  // Cancels both timers and the resume watch; nothing runs afterwards.
  void dispose();

  bool started() const { return started_; }
  // A check runs or waits.
  bool checking() const { return running_ || !queue_.empty(); }
  // The watch of resumes from suspend, while there is one.
  const SleepResumeWatch* resumeWatch() const { return resumeWatch_.get(); }

 private:
  struct Check;
  void runNext();
  void finish(int delivered);
  void deliverNext(const std::shared_ptr<Check>& check);
  void deliver(const PendingReminder& reminder, const ScheduleEntry& entry,
               const std::shared_ptr<Check>& check);
  void armWakeTimer(const std::optional<DateTime>& earliest, DateTime now);
  void fail(const std::exception_ptr& error);
  void schedulePeriodic();

  std::shared_ptr<ScheduleRepository> repository_;
  std::shared_ptr<DesktopNotifications> notifications_;
  OpenSchedule openSchedule_;
  std::shared_ptr<TimerClock> clock_;
  WallClock wallClock_;
  TimerClock::TimerId periodicTimer_ = 0;
  TimerClock::TimerId wakeTimer_ = 0;
  std::unique_ptr<SleepResumeWatch> resumeWatch_;
  bool started_ = false;
  bool disposed_ = false;
  bool running_ = false;
  CheckDone runningDone_;
  std::deque<CheckDone> queue_;
};

}  // namespace tandrel
