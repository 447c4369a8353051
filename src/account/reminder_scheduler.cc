/*
 * Runs reminder checks as a chain of asynchronous steps. checkNow queues a request and runNext
 * starts the front one: it reads the active schedules, keeps the due reminders, and deliverNext
 * takes them one by one through deliver, which shows the notification and then writes the row's
 * new status. After the last one the wake timer is set for the next reminder, and finish reports
 * the count and starts the next check. Each started check must end in finish, directly or through
 * fail, because running_ blocks the queue until then; only disposal ends the chain early.
 */
#include "account/reminder_scheduler.h"

#include <glib.h>

#include <optional>

#include "account/schedule_platform.h"
#include "core/desktop_notifications.h"
#include "core/logging.h"
#include "core/schedule_repository.h"
#include "core/sleep_resume_watch.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// As long as the polling period: a reminder further away is left to a later poll, which sets the
// timer once it is near enough.
constexpr std::chrono::microseconds kWakeHorizon = std::chrono::seconds(30);

const Logger& schedulerLog() { return logger("ReminderScheduler"); }

// "HH:MM" of the instant on the local clock.
std::string localTimeText(DateTime instant) {
  GDateTime* local = g_date_time_new_from_unix_local(instant.seconds());
  if (!local) return {};
  gchar* text = g_date_time_format(local, "%H:%M");
  std::string out = text ? text : "";
  g_free(text);
  g_date_time_unref(local);
  return out;
}

// The reminders of the rows due at or before now, in the order of the rows.
std::vector<PendingReminder> dueReminders(const std::vector<ScheduleRow>& rows, DateTime now) {
  std::vector<PendingReminder> due;
  for (const auto& row : rows) {
    auto reminder = pendingReminder(row);
    // A reminder due exactly now counts as due.
    if (reminder && reminder->at.sinceEpoch <= now.sinceEpoch) due.push_back(std::move(*reminder));
  }
  return due;
}

std::optional<DateTime> earliestReminder(const std::vector<ScheduleRow>& rows) {
  std::optional<DateTime> earliest;
  for (const auto& row : rows) {
    const auto reminder = pendingReminder(row);
    if (reminder && (!earliest || reminder->at.sinceEpoch < earliest->sinceEpoch)) {
      earliest = reminder->at;
    }
  }
  return earliest;
}

}  // namespace

// The state of one check, shared by its callbacks. now is taken once, so that the due rows and the
// wake timer are measured from the same instant; next is the index of the reminder to handle after
// the current one.
struct ReminderScheduler::Check {
  DateTime now;
  std::vector<PendingReminder> due;
  std::size_t next = 0;
  int delivered = 0;
};

ReminderScheduler::ReminderScheduler(std::shared_ptr<ScheduleRepository> repository,
                                     std::shared_ptr<DesktopNotifications> notifications,
                                     OpenSchedule openSchedule, std::shared_ptr<TimerClock> clock,
                                     WallClock wallClock)
    : repository_(std::move(repository)),
      notifications_(std::move(notifications)),
      openSchedule_(std::move(openSchedule)),
      clock_(std::move(clock)),
      wallClock_(std::move(wallClock)) {}

ReminderScheduler::~ReminderScheduler() { dispose(); }

// Needs the scheduler to be owned by a shared_ptr already, since the timer and the watch reach it
// through weak_from_this; the constructor could not do this work. Later calls only run another
// check.
void ReminderScheduler::start() {
  if (disposed_) return;
  if (!started_) {
    started_ = true;
    schedulePeriodic();
    resumeWatch_ = std::make_unique<SleepResumeWatch>([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->checkNow();
    });
  }
  checkNow();
}

// Sets disposed_ first; callbacks still under way test it and stop. Checks that are running or
// queued at this point never call their done callback, whereas checkNow called afterwards answers
// 0 at once. The destructor calls this again, so it has to bear repetition.
void ReminderScheduler::dispose() {
  disposed_ = true;
  clock_->cancelTimer(periodicTimer_);
  clock_->cancelTimer(wakeTimer_);
  periodicTimer_ = wakeTimer_ = 0;
  resumeWatch_.reset();
  queue_.clear();
}

void ReminderScheduler::schedulePeriodic() {
  periodicTimer_ = clock_->startTimer(kPeriod, [weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self || self->disposed_) return;
    // The timer is started anew for each period, and before the check, so polling goes on whatever
    // the check's outcome.
    self->schedulePeriodic();
    self->checkNow();
  });
}

void ReminderScheduler::checkNow(CheckDone done) {
  if (disposed_) {
    if (done) done(0);
    return;
  }
  // An empty callback is queued too: each queue element stands for one check, whether or not
  // someone waits for its result.
  queue_.push_back(std::move(done));
  runNext();
}

void ReminderScheduler::runNext() {
  if (running_ || queue_.empty() || disposed_) return;
  running_ = true;
  runningDone_ = std::move(queue_.front());
  queue_.pop_front();
  auto check = std::make_shared<Check>();
  check->now = wallClock_();
  repository_->activeSchedules()
      .map([now = check->now](const std::vector<ScheduleRow>& rows) {
        return dueReminders(rows, now);
      })
      .then([weak = weak_from_this(), check](Result<std::vector<PendingReminder>> due) {
        const auto self = weak.lock();
        if (!self || self->disposed_) return;
        if (!due.ok()) return self->fail(due.error());
        check->due = std::move(due).value();
        self->deliverNext(check);
      });
}

void ReminderScheduler::deliverNext(const std::shared_ptr<Check>& check) {
  if (check->next < check->due.size()) {
    // The index moves on before the lookup, so a row that turns out to be deleted is stepped over
    // by simply calling deliverNext again.
    const PendingReminder& reminder = check->due[check->next++];
    repository_->findWithReel(reminder.schedule.id)
        .then(
            [weak = weak_from_this(), check, reminder](Result<std::optional<ScheduleEntry>> entry) {
              const auto self = weak.lock();
              if (!self || self->disposed_) return;
              if (!entry.ok()) return self->fail(entry.error());
              // Deleted since the read: nothing to remind of.
              if (!entry.value()) return self->deliverNext(check);
              self->deliver(reminder, *entry.value(), check);
            });
    return;
  }
  // Reads the rows afresh, since deliver has changed statuses since the first read and the old
  // rows would give outdated instants.
  repository_->activeSchedules()
      .map([](const std::vector<ScheduleRow>& rows) { return earliestReminder(rows); })
      .then([weak = weak_from_this(), check](Result<std::optional<DateTime>> earliest) {
        const auto self = weak.lock();
        if (!self || self->disposed_) return;
        if (!earliest.ok()) return self->fail(earliest.error());
        self->armWakeTimer(earliest.value(), check->now);
        self->finish(check->delivered);
      });
}

// Shows the notification first and writes the status only once show has returned without throwing.
// An early reminder moves the row to kReminded, any other kind to kDue. The check goes on from the
// write's callback, so the next reminder waits until this row is stored.
void ReminderScheduler::deliver(const PendingReminder& reminder, const ScheduleEntry& entry,
                                const std::shared_ptr<Check>& check) {
  const auto& texts = currentTexts();
  const std::string label = schedulePlatformLabel(schedulePlatformByName(entry.schedule.platform));
  const std::string title = reminder.kind == ReminderKind::early
                                ? texts.reminderUploadSoon(label)
                                : texts.reminderTimeToUpload(label);
  const std::string body =
      texts.reminderScheduledLine(entry.reel.title, localTimeText(entry.schedule.scheduledAt));
  const std::string id = entry.schedule.id;
  try {
    auto weak = weak_from_this();
    (void)notifications_->show(
        title, body, {texts.reminderOpenUploadKit(), texts.reminderSnooze15Minutes()},
        [weak, id] {
          if (auto self = weak.lock()) self->openSchedule_(id);
        },
        [weak, id](int index) {
          const auto self = weak.lock();
          if (!self) return;
          // The index follows the order of the labels passed above: 0 opens the upload kit, the
          // other one snoozes for the default length.
          if (index == 0) {
            self->openSchedule_(id);
          } else {
            self->snooze(id);
          }
        });
  } catch (...) {
    // The row keeps its status, so a later check delivers it again.
    return fail(std::current_exception());
  }
  const char* status =
      reminder.kind == ReminderKind::early ? schedule_status::kReminded : schedule_status::kDue;
  repository_->setStatus(id, status, std::nullopt, true)
      .then([weak = weak_from_this(), check, kind = reminder.kind,
             reelTitle = entry.reel.title](Result<int64_t> written) {
        const auto self = weak.lock();
        if (!self || self->disposed_) return;
        if (!written.ok()) return self->fail(written.error());
        schedulerLog().info("reminder " + std::string(reminderKindName(kind)) + " for " +
                            reelTitle);
        // Counted only after the status has been written.
        ++check->delivered;
        self->deliverNext(check);
      });
}

void ReminderScheduler::armWakeTimer(const std::optional<DateTime>& earliest, DateTime now) {
  // At most one wake timer exists; each completed check replaces it or leaves none.
  clock_->cancelTimer(wakeTimer_);
  wakeTimer_ = 0;
  if (!earliest) return;
  const auto wait = earliest->sinceEpoch - now.sinceEpoch;
  // A reminder 45 s away sets no timer, one exactly 30 s away still does. A wait of 12.3404 s
  // becomes 12341 ms below, and an instant already past becomes 0.
  if (wait > kWakeHorizon) return;
  // Rounded up, so the check never runs before the instant.
  const auto delay =
      std::max(std::chrono::ceil<std::chrono::milliseconds>(wait), std::chrono::milliseconds(0));
  wakeTimer_ = clock_->startTimer(delay, [weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self || self->disposed_) return;
    self->wakeTimer_ = 0;
    self->checkNow();
  });
}

// Ends the check with 0 even if some reminders were delivered before the error. The wake timer
// stays as it was; the periodic timer brings the next attempt.
void ReminderScheduler::fail(const std::exception_ptr& error) {
  schedulerLog().log(log_level::kWarning, "reminder check failed", error, captureStackTrace());
  finish(0);
}

void ReminderScheduler::finish(int delivered) {
  // The flag is cleared and the callback moved out before it is called, because done may itself
  // call checkNow, which can start a check and fill runningDone_ again. The runNext below then
  // finds running_ set and returns.
  running_ = false;
  const CheckDone done = std::move(runningDone_);
  runningDone_ = nullptr;
  if (done) done(delivered);
  runNext();
}

void ReminderScheduler::snooze(const std::string& scheduleId, std::chrono::minutes length,
                               std::function<void(Result<void>)> written) {
  if (disposed_) return;
  // Counted from the moment of the snooze, not from the scheduled time: snoozing at 12:10 for 15
  // minutes gives 12:25.
  const DateTime until{wallClock_().sinceEpoch + length, true};
  repository_->setStatus(scheduleId, schedule_status::kDue, until)
      .then([weak = weak_from_this(), written = std::move(written)](Result<int64_t> result) {
        // Reported before the scheduler is looked at, so the caller learns the outcome even if the
        // scheduler is gone by then.
        if (written) {
          written(result.ok() ? Result<void>::success() : Result<void>::failure(result.error()));
        } else if (!result.ok()) {
          schedulerLog().warning("cannot snooze the reminder", result.error());
        }
        const auto self = weak.lock();
        // Runs after a failed write as well. After a successful one, this check sees the new
        // instant and can set the wake timer for it.
        if (self && !self->disposed_) self->checkNow();
      });
}

}  // namespace tandrel
