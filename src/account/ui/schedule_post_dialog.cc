/*
 * Builds the two dialogs that plan reel uploads, one for a single reel and one for several on
 * successive days, and writes the result through the schedule repository. The constructors lay out
 * the fields and give the dropdowns callbacks that copy each choice into a member, while day, time
 * and note are read from the widgets once the dialog is answered. Each answered override takes
 * done_ out, then reports that nothing was written or starts a write that owns copies of its
 * input. A write may finish after the dialog is gone, so its callbacks must not use the dialog's
 * members.
 */
#include "account/ui/schedule_post_dialog.h"

#include <gtkmm.h>

#include <memory>

#include "account/schedule_providers.h"
#include "account/ui/schedule_pickers.h"
#include "account/ui/schedule_widgets.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/text_style.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/schedule_repository.h"
#include "core/shell_providers.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"

namespace tandrel {
namespace {

// Both dialogs open with 19:00 local time; it becomes an instant only in answered, together with
// the chosen day.
constexpr TimeOfDay kDefaultTime{19, 0};

// Both dialogs fill their platform dropdown from here, so the options follow the order of
// schedulePlatforms in each.
LabeledDropdown<SchedulePlatform>::Options platformOptions() {
  LabeledDropdown<SchedulePlatform>::Options options;
  for (auto platform : schedulePlatforms()) {
    options.emplace_back(platform, schedulePlatformLabel(platform));
  }
  return options;
}

// The local zone's name now: its identifier, or its abbreviation when the
// zone has no name of its own.
std::string localZoneName(DateTime now) {
  GTimeZone* zone = g_time_zone_new_local();
  // The identifier belongs to the zone object, so it is copied into a string before the unref
  // below can free it.
  std::string name = g_time_zone_get_identifier(zone);
  g_time_zone_unref(zone);
  // GLib can report "Local" instead of a real name, which would tell the user nothing.
  // "Europe/Berlin" is kept as it is, while "Local" gives way to the abbreviation valid at now,
  // which may differ between summer and winter.
  if (name.empty() || name == "Local") name = localZoneAbbreviationAt(now);
  return name;
}

DatePickButton::Text dayText(const std::string& dateLocale) {
  // The locale is captured by value because the button keeps this function long after the
  // constructor's local string is gone.
  return [dateLocale](CalendarDate day) { return formatCalendarDate(day, "yMd", dateLocale); };
}

TimePickButton::Text timeText(const std::string& dateLocale) {
  // The 12 or 24 hour choice is made once, when the function is built, and then holds for each
  // time the button shows.
  return [dateLocale, h24 = use24HourClock(dateLocale)](TimeOfDay time) {
    return formatTimeOfDay(time, h24, dateLocale);
  };
}

// The rows of a daily plan, written one after the other in list order;
// rows written before an error stay.
struct DailyRun {
  // Shared by the callbacks of all the steps, which keeps the run alive between writes without the
  // dialog.
  std::shared_ptr<ScheduleRepository> repository;
  std::vector<ReelRow> reels;
  // Parallel to reels: times[i] is the moment for reels[i], so it needs at least as many entries.
  std::vector<DateTime> times;
  std::string platform;
  // Counts the finished rows and is also the index of the next one to write; after an error it
  // still tells how many rows exist.
  std::size_t written = 0;
};

// Starts one create and calls itself again from that create's callback, so no two writes of a run
// overlap. With three reels and an error on the third, written goes 0, 1, 2 and stays at 2, and
// finished gets the error. An empty run succeeds at once.
void createInTurn(const std::shared_ptr<DailyRun>& run,
                  std::function<void(Result<void>)> finished) {
  if (run->written == run->reels.size()) return finished(Result<void>::success());
  const std::size_t i = run->written;
  run->repository->create(run->reels[i].id, run->times[i], run->platform)
      .then([run, finished = std::move(finished)](Result<ScheduleRow> row) {
        if (!row.ok()) return finished(Result<void>::failure(row.error()));
        // Raised only after a successful row and before the next call, which would otherwise write
        // the same reel again.
        ++run->written;
        createInTurn(run, finished);
      });
}

}  // namespace

ScheduleReelDialog::ScheduleReelDialog(Gtk::Widget& context, tandrel::Container& container,
                                       ReelRow reel, std::optional<CalendarDate> initialDay,
                                       std::function<void(bool)> done)
    : SharedDialog(context, AppLocalizations::of(context).scheduleReelTitle(reel.title),
                   AppLocalizations::of(context).scheduleAction(), false),
      container_(container),
      origin_(context),
      reel_(std::move(reel)),
      done_(std::move(done)) {
  set_name("schedule-post-dialog");
  const auto texts = AppLocalizations::of(context);
  const std::string dateLocale = scheduleDateLocale(context);
  const DateTime now = container.read(scheduleClockProvider)();
  const CalendarDate today = localDateOf(now);
  // Without a given day the upload is planned for tomorrow: opened on 10 March, the button starts
  // at 11 March.
  const CalendarDate day = initialDay.value_or(addDays(today, 1));
  set_size_request(420, -1);

  platformField_ = Gtk::make_managed<LabeledDropdown<SchedulePlatform>>(
      texts.platform(), platform_, platformOptions(),
      [this](SchedulePlatform platform) { platform_ = platform; });
  body().pack_start(*platformField_, Gtk::PACK_SHRINK);

  auto* when = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  // The limits passed are yesterday and 730 days ahead, both counted from the clock provider's day
  // and not from the preselected one.
  dayButton_ = Gtk::make_managed<DatePickButton>(day, addDays(today, -1), addDays(today, 730),
                                                 dayText(dateLocale), nullptr);
  dayButton_->set_name("schedule-day");
  timeButton_ = Gtk::make_managed<TimePickButton>(kDefaultTime, timeText(dateLocale), nullptr);
  timeButton_->set_name("schedule-time");
  zone_ = Gtk::make_managed<Gtk::Label>(localZoneName(now));
  styleLabel(*zone_, {.size = 11, .weight = 400, .color = kSecondaryColor});
  when->pack_start(*dayButton_, Gtk::PACK_SHRINK);
  when->pack_start(*timeButton_, Gtk::PACK_SHRINK);
  when->pack_start(*zone_, Gtk::PACK_SHRINK);
  body().pack_start(*when, Gtk::PACK_SHRINK);

  // The first value of each pair is the lead in minutes that ends up in the row, with 0 for no
  // early reminder. The preselected 15 in remind_ is one of these options.
  remindField_ = Gtk::make_managed<LabeledDropdown<int>>(
      texts.remindMeBefore(), remind_,
      LabeledDropdown<int>::Options{{0, texts.remindOnlyOnTime()},
                                    {15, texts.minutesCount(15)},
                                    {30, texts.minutesCount(30)},
                                    {60, texts.oneHour()}},
      [this](int minutes) { remind_ = minutes; });
  body().pack_start(*remindField_, Gtk::PACK_SHRINK);

  note_ = Gtk::make_managed<Gtk::Entry>();
  note_->set_placeholder_text(texts.scheduleNoteOptional());
  // Enter in the note must not press the dialog's default button and so schedule the reel halfway
  // through typing.
  note_->set_activates_default(false);
  body().pack_start(*note_, Gtk::PACK_SHRINK);
}

// Runs here and not in the base destructor, where a virtual call would no longer reach this
// class's answered and its fields would already be destroyed.
ScheduleReelDialog::~ScheduleReelDialog() { answerIfOpen(); }

CalendarDate ScheduleReelDialog::day() const { return dayButton_->day(); }

TimeOfDay ScheduleReelDialog::time() const { return timeButton_->time(); }

void ScheduleReelDialog::answered(bool confirmed) {
  // Taken out of the member so that the write's callback can own it after the dialog has gone;
  // both paths below test it, as done may be null.
  auto done = std::move(done_);
  if (!confirmed) {
    if (done) done(false);
    return;
  }
  auto repository = container_.read(scheduleRepositoryProvider);
  // Day and time are wall clock values in the local zone; the repository gets the single instant
  // they stand for.
  const DateTime at = localInstantOf(day(), time());
  // Everything is captured by value, including the trimmed note, because the widgets and reel_ may
  // be destroyed before the repository answers.
  auto write = [repository, id = reel_.id, at,
                platform = std::string(schedulePlatformName(platform_)), remind = remind_,
                note = trimWhiteSpace(note_->get_text().raw())](auto finished) {
    repository->create(id, at, platform, remind, note).then([finished](Result<ScheduleRow> row) {
      finished(row.ok() ? Result<void>::success() : Result<void>::failure(row.error()));
    });
  };
  // The dialog is going away: errors show where it was opened from.
  Gtk::Widget* origin = origin_.get();
  // The origin may have disappeared while the dialog was open; then the dialog itself is the only
  // widget left to show an error on.
  runWithErrorSnackBar(origin ? *origin : *this, write, [done](bool ok) {
    if (done) done(ok);
  });
}

ScheduleReelDialog* showSchedulePostDialog(Gtk::Widget& context, tandrel::Container& container,
                                           const ReelRow& reel,
                                           std::optional<CalendarDate> initialDay,
                                           std::function<void(bool)> done) {
  auto* dialog = new ScheduleReelDialog(context, container, reel, initialDay, std::move(done));
  dialog->show_all();
  dialog->present();
  return dialog;
}

DailyScheduleDialog::DailyScheduleDialog(Gtk::Widget& context, tandrel::Container& container,
                                         std::vector<ReelRow> reels, std::function<void(int)> done)
    : SharedDialog(context, AppLocalizations::of(context).dailySchedule(),
                   AppLocalizations::of(context).scheduleCount(0), false),
      container_(container),
      origin_(context),
      reels_(std::move(reels)),
      done_(std::move(done)) {
  set_name("daily-schedule-dialog");
  const auto texts = AppLocalizations::of(context);
  const std::string dateLocale = scheduleDateLocale(context);
  const CalendarDate today = localDateOf(container.read(scheduleClockProvider)());
  set_size_request(440, -1);

  auto* hint = Gtk::make_managed<Gtk::Label>(texts.oneReelPerDayHint());
  hint->set_xalign(0);
  body().pack_start(*hint, Gtk::PACK_SHRINK);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  for (const auto& reel : reels_) {
    auto* tick = Gtk::make_managed<Gtk::CheckButton>(reel.title);
    // ticked_ is keyed by reel id and not by row position, and each toggle refreshes the confirm
    // button through ticksChanged.
    tick->signal_toggled().connect([this, tick, id = reel.id] {
      if (tick->get_active()) {
        ticked_.insert(id);
      } else {
        ticked_.erase(id);
      }
      ticksChanged();
    });
    ticks_.push_back(tick);
    list->pack_start(*tick, Gtk::PACK_SHRINK);
  }
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_size_request(-1, 220);
  scroller->set_shadow_type(Gtk::SHADOW_IN);
  scroller->add(*list);
  body().pack_start(*scroller, Gtk::PACK_SHRINK);

  platformField_ = Gtk::make_managed<LabeledDropdown<SchedulePlatform>>(
      texts.platform(), platform_, platformOptions(),
      [this](SchedulePlatform platform) { platform_ = platform; });
  body().pack_start(*platformField_, Gtk::PACK_SHRINK);

  auto* when = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  startButton_ = Gtk::make_managed<DatePickButton>(
      addDays(today, 1), addDays(today, -1), addDays(today, 365),
      [texts, date = dayText(dateLocale)](CalendarDate day) {
        return texts.scheduleStartDate(date(day));
      },
      nullptr);
  startButton_->set_name("daily-start");
  timeButton_ = Gtk::make_managed<TimePickButton>(
      kDefaultTime,
      [texts, time = timeText(dateLocale)](TimeOfDay at) { return texts.scheduleAtTime(time(at)); },
      nullptr);
  timeButton_->set_name("daily-time");
  when->pack_start(*startButton_, Gtk::PACK_SHRINK);
  when->pack_start(*timeButton_, Gtk::PACK_SHRINK);
  body().pack_start(*when, Gtk::PACK_SHRINK);
  // Nothing is ticked yet, so this first call turns the confirm button off; it would otherwise
  // stay usable until the first toggle.
  ticksChanged();
}

DailyScheduleDialog::~DailyScheduleDialog() { answerIfOpen(); }

void DailyScheduleDialog::ticksChanged() {
  confirmButton().set_label(AppLocalizations::of(*this).scheduleCount(int(ticked_.size())));
  confirmButton().set_sensitive(!ticked_.empty());
}

std::vector<ReelRow> DailyScheduleDialog::picked() const {
  std::vector<ReelRow> out;
  // The set orders ids by their text, so the result is collected by walking reels_. If the list
  // holds b, a, c and a and b are ticked, the result is b, a.
  for (const auto& reel : reels_) {
    if (ticked_.contains(reel.id)) out.push_back(reel);
  }
  return out;
}

void DailyScheduleDialog::answered(bool confirmed) {
  auto done = std::move(done_);
  const auto reels = picked();
  // An empty pick is answered like a cancel, with 0 rows, even if the dialog was confirmed.
  if (!confirmed || reels.empty()) {
    if (done) done(0);
    return;
  }
  // The size passed to scheduleDayTimes must be that of reels, since createInTurn uses one index
  // for both lists.
  auto run = std::make_shared<DailyRun>(
      DailyRun{container_.read(scheduleRepositoryProvider), reels,
               scheduleDayTimes(startButton_->day(), timeButton_->time(), int(reels.size())),
               std::string(schedulePlatformName(platform_))});
  auto write = [run](std::function<void(Result<void>)> finished) {
    createInTurn(run, std::move(finished));
  };
  Gtk::Widget* origin = origin_.get();
  // The raw origin pointer is good only for the call below; the weak copy is asked again when the
  // last write ends, by which time the widget may be gone.
  const WeakWidget weak = origin_;
  const auto message = AppLocalizations::of(*this).reelsScheduledDaily(int(reels.size()));
  runWithErrorSnackBar(origin ? *origin : *this, write, [weak, message, run, done](bool ok) {
    if (ok && weak.mounted()) showMessageSnackBar(*weak.get(), message);
    // The count comes from the run and not from ok, so a plan of five that fails at the third row
    // still reports 2.
    if (done) done(int(run->written));
  });
}

DailyScheduleDialog* showDailyScheduleDialog(Gtk::Widget& context, tandrel::Container& container,
                                             const std::vector<ReelRow>& reels,
                                             std::function<void(int)> done) {
  auto* dialog = new DailyScheduleDialog(context, container, reels, std::move(done));
  dialog->show_all();
  dialog->present();
  return dialog;
}

}  // namespace tandrel
