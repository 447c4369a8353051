/*
 * Shows the upload schedule as a month, a week or a list, beside a panel of reels that can be
 * dragged onto a day. Entries, reels and requests to open a schedule arrive through provider
 * subscriptions, while the toolbar changes view_, anchor_ and filter_; both ways lead to
 * showEntries, which decides whether the present view is kept, updated or replaced. Dropping,
 * clicking and the dialogs write through the repository or open another dialog. Work put off to a
 * later moment first checks that the screen still exists or is mounted.
 */
#include "account/ui/schedule_screen.h"

#include <gtkmm.h>

#include "account/schedule_providers.h"
#include "account/schedule_rules.h"
#include "account/ui/schedule_calendar_views.h"
#include "account/ui/schedule_post_dialog.h"
#include "account/ui/schedule_widgets.h"
#include "account/ui/upload_kit_dialog.h"
#include "controls/ui/async_value_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/shared_dialog.h"
#include "controls/ui/text_style.h"
#include "controls/ui/weak_widget.h"
#include "controls/ui/wrap_row.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// The first day of the period a calendar of that view shows.
CalendarDate periodStart(ScheduleView view, CalendarDate anchor) {
  // The grid may begin in the previous month. The result serves as a key for the period shown: a
  // Wednesday and the Friday after it give the same start of week, so the week view need not be
  // rebuilt between them.
  if (view == ScheduleView::month) return monthGridDays(anchor).front();
  return startOfWeek(anchor);
}

// The schedules that stalled: one row each opens its Upload Kit, and "Mark
// as due" makes them all due.
class MissedSchedulesDialog : public SharedDialog {
 public:
  // The missed entries are read only while the rows are built, so the caller's vector need not
  // outlive the constructor.
  MissedSchedulesDialog(Gtk::Widget& context, const std::vector<ScheduleEntry>& missed,
                        std::function<void(const std::string&)> open,
                        std::function<void()> markAsDue, std::function<void()> closed)
      : SharedDialog(context,
                     AppLocalizations::of(context).missedSchedulesCount(int(missed.size())),
                     AppLocalizations::of(context).markAsDue(), false),
        markAsDue_(std::move(markAsDue)),
        closed_(std::move(closed)) {
    set_name("missed-schedules-dialog");
    // The flag must be set as well as the button hidden, because the show_all that follows
    // construction would bring it back.
    cancelButton().set_no_show_all(true);
    cancelButton().hide();
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    list->set_size_request(420, -1);
    for (const auto& entry : missed) {
      const SchedulePlatform platform = schedulePlatformByName(entry.schedule.platform);
      auto* row = Gtk::make_managed<Gtk::Button>();
      row->set_name("missed-row");
      row->get_style_context()->add_class("flat");
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
      box->pack_start(
          *Gtk::make_managed<MaterialIcon>("history", 18, schedulePlatformRgba(platform)),
          Gtk::PACK_SHRINK);
      auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      auto* title = Gtk::make_managed<Gtk::Label>(entry.reel.title);
      title->set_xalign(0);
      // A long title is cut at its end instead of widening the dialog, as the scroller below never
      // scrolls sideways.
      title->set_ellipsize(Pango::ELLIPSIZE_END);
      column->pack_start(*title, Gtk::PACK_SHRINK);
      auto* details = Gtk::make_managed<Gtk::Label>(schedulePlatformLabel(platform) + " • " +
                                                    formatScheduleTime(entry.schedule.scheduledAt));
      details->set_xalign(0);
      styleLabel(*details, {.size = 12, .weight = 400, .color = kSecondaryColor});
      column->pack_start(*details, Gtk::PACK_SHRINK);
      box->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
      row->add(*box);
      // Each row keeps its own copy of the callback and the schedule id. The dialog is dismissed
      // first, so that the Upload Kit does not open on top of it.
      row->signal_clicked().connect([this, open, id = entry.schedule.id] {
        dismiss();
        open(id);
      });
      list->pack_start(*row, Gtk::PACK_SHRINK);
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The area grows with its rows up to 360 pixels and scrolls beyond that, so a single missed
    // schedule gives a small dialog.
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(360);
    scroller->add(*list);
    body().pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  }
  ~MissedSchedulesDialog() override { answerIfOpen(); }

 protected:
  // closed_ runs for either answer and comes first, so the screen has already dropped its pointer
  // to this dialog when markAsDue_ starts its writes.
  void answered(bool confirmed) override {
    if (closed_) closed_();
    if (confirmed && markAsDue_) markAsDue_();
  }

 private:
  std::function<void()> markAsDue_;
  std::function<void()> closed_;
};

// Sets the rows "due" one after the other; a snooze they have stays.
void setDueInTurn(std::shared_ptr<ScheduleRepository> repository,
                  std::shared_ptr<std::vector<std::string>> ids, std::size_t next,
                  std::function<void(Result<void>)> done) {
  // next is the index of the row to write. Two ids give calls with 0, 1 and 2, and the last one
  // reports success; an empty list succeeds on the first call.
  if (next == ids->size()) return done(Result<void>::success());
  const std::string id = (*ids)[next];
  repository->setStatus(id, schedule_status::kDue)
      .then([repository, ids, next, done = std::move(done)](Result<int64_t> written) {
        // An error ends the chain: rows set before it stay due and later ones keep their status.
        // The number in a good result is not looked at.
        if (!written.ok()) return done(Result<void>::failure(written.error()));
        setDueInTurn(repository, ids, next + 1, done);
      });
}

Gtk::Button* iconButton(const std::string& icon, const std::string& label) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->add(*Gtk::make_managed<MaterialIcon>(icon, 20));
  button->get_style_context()->add_class("flat");
  // The button shows just an icon, so its label has to be attached separately.
  nameIconButton(*button, label);
  return button;
}

}  // namespace

// Widgets are built before updateToolbar and the subscriptions, because these use the pointers
// that buildTitleBar, buildToolbar and the lines between them fill in. The anchor starts at today,
// so a calendar opens on the current period.
ScheduleScreen::ScheduleScreen(tandrel::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      anchor_(localDateOf(container.read(scheduleClockProvider)())) {
  set_name("schedule-screen");
  pack_start(*buildTitleBar(), Gtk::PACK_SHRINK);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  reelPanel_ =
      Gtk::make_managed<ReelDragPanel>(std::vector<ReelRow>{}, [this](const ReelRow& reel) {
        // A reel activated while the screen is not on display must not raise a dialog.
        if (get_mapped()) showSchedulePostDialog(*this, container_, reel);
      });
  body->pack_start(*reelPanel_, Gtk::PACK_SHRINK);
  body->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK);
  auto* main = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  main->set_border_width(12);
  main->pack_start(*buildToolbar(), Gtk::PACK_SHRINK);
  frame_ = Gtk::make_managed<AsyncValueFrame>();
  // Stays until the first result arrives, since showEntries does nothing without entries.
  frame_->showLoading();
  main->pack_start(*frame_, Gtk::PACK_EXPAND_WIDGET);
  body->pack_start(*main, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
  updateToolbar();

  // The callbacks write straight to frame_, reelPanel_ and daily_, so listening may begin only now
  // that these exist.
  entriesSubscription_ = container.read(scheduleEntriesProvider)
                             ->listen([this](const Result<std::vector<ScheduleEntry>>& result) {
                               entriesArrived(result);
                             });
  reelsSubscription_ =
      container.read(allReelsProvider)->listen([this](const Result<std::vector<ReelRow>>& result) {
        reelsArrived(result);
      });
  pendingSubscription_ =
      container.read(pendingRouteProvider)->listen([this] { lookAtPendingRequest(); });
  // Once after the first frame: a request made before the screen existed.
  signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        // exchange returns the old value: false on the first draw, which goes on to queue the
        // look, and true on later draws, which stop here.
        if (std::exchange(firstFrameSeen_, true)) return false;
        // Opening a dialog in the middle of drawing is avoided by waiting for the idle loop. The
        // weak pointer expires with the screen, so a callback that runs too late does nothing.
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
          if (alive.lock()) runGuarded([this] { lookAtPendingRequest(); });
        });
        // False lets GTK go on and draw the screen's children; true would stop the drawing here.
        return false;
      },
      false);
}

ScheduleScreen::~ScheduleScreen() {
  *alive_ = false;
  // The members still exist at this point, so the dialog's closed callback can still clear
  // missedDialog_ if it runs now.
  if (missedDialog_) missedDialog_->dismiss();
}

Gtk::Widget* ScheduleScreen::buildTitleBar() {
  const auto texts = currentTexts();
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  bar->set_border_width(12);
  auto* title = Gtk::make_managed<Gtk::Label>(texts.uploadSchedule());
  title->set_xalign(0);
  styleLabel(*title, {.size = 20, .weight = 700, .color = std::nullopt});
  bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  viewChoice_ = Gtk::make_managed<SegmentedChoice<ScheduleView>>(
      std::vector<std::pair<ScheduleView, std::string>>{
          {ScheduleView::month, texts.calendarViewMonth()},
          {ScheduleView::week, texts.calendarViewWeek()},
          {ScheduleView::list, texts.calendarViewList()}},
      view_, [this](const ScheduleView& view) { setView(view); });
  bar->pack_start(*viewChoice_, Gtk::PACK_SHRINK);
  daily_ = iconLabelButton("repeat", texts.dailySchedule());
  daily_->set_name("daily-schedule-button");
  // Off until reelsArrived brings at least one reel, as the daily dialog would have nothing to
  // tick.
  daily_->set_sensitive(false);
  daily_->signal_clicked().connect([this] {
    if (!reels_.empty()) showDailyScheduleDialog(*this, container_, reels_);
  });
  bar->pack_start(*daily_, Gtk::PACK_SHRINK);
  return bar;
}

Gtk::Widget* ScheduleScreen::buildToolbar() {
  const auto texts = currentTexts();
  previous_ = iconButton("chevron_left", texts.previousPeriod());
  previous_->signal_clicked().connect([this] { movePeriod(-1); });
  periodTitle_ = Gtk::make_managed<Gtk::Label>();
  periodTitle_->set_name("schedule-period-title");
  styleLabel(*periodTitle_, {.size = 15, .weight = 600, .color = std::nullopt});
  next_ = iconButton("chevron_right", texts.nextPeriod());
  next_->signal_clicked().connect([this] { movePeriod(1); });
  today_ = Gtk::make_managed<Gtk::Button>(texts.scheduleToday());
  today_->signal_clicked().connect([this] { goToToday(); });
  periodControls_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  for (Gtk::Widget* widget :
       {static_cast<Gtk::Widget*>(previous_), static_cast<Gtk::Widget*>(periodTitle_),
        static_cast<Gtk::Widget*>(next_), static_cast<Gtk::Widget*>(today_)}) {
    periodControls_->pack_start(*widget, Gtk::PACK_SHRINK);
  }
  // Has to come before the flag below, which makes show_all skip this box and its children,
  // including when it is called on a parent.
  periodControls_->show_all();
  // Shown by updateToolbar only outside the list view.
  periodControls_->set_no_show_all(true);
  auto* filters = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  for (auto platform : schedulePlatforms()) {
    auto* chip = Gtk::make_managed<Gtk::ToggleButton>();
    chip->set_name("platform-chip-" + std::string(schedulePlatformName(platform)));
    chip->get_style_context()->add_class("choice-chip");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    box->pack_start(*Gtk::make_managed<ColorDot>(schedulePlatformRgba(platform), 8),
                    Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(schedulePlatformLabel(platform)),
                    Gtk::PACK_SHRINK);
    chip->add(*box);
    // Set before the handler is connected: the toggled signal would otherwise reach
    // setPlatformVisible, whose chips_.at throws for a platform not yet in the map.
    chip->set_active(true);
    chip->signal_toggled().connect(
        [this, chip, platform] { setPlatformVisible(platform, chip->get_active()); });
    chips_[platform] = chip;
    filters->pack_start(*chip, Gtk::PACK_SHRINK);
  }
  showFinished_ = Gtk::make_managed<Gtk::ToggleButton>(texts.showFinished());
  showFinished_->set_name("show-finished-chip");
  showFinished_->get_style_context()->add_class("choice-chip");
  // Takes its start from the filter and is likewise set before connecting, so that building the
  // toolbar does not count as a change.
  showFinished_->set_active(filter_.showFinished);
  showFinished_->signal_toggled().connect([this] { setShowFinished(showFinished_->get_active()); });
  filters->pack_start(*showFinished_, Gtk::PACK_SHRINK);
  // The filters go under the period's controls when both do not fit.
  return Gtk::make_managed<WrapRow>(*periodControls_, *filters, 6, 6);
}

CalendarDate ScheduleScreen::today() const {
  return localDateOf(container_.read(scheduleClockProvider)());
}

// The anchor is left alone, so going from a month to the list and back returns to the same month.
// select keeps the control in step when the call did not come from it.
void ScheduleScreen::setView(ScheduleView view) {
  view_ = view;
  viewChoice_->select(view);
  updateToolbar();
  showEntries();
}

void ScheduleScreen::movePeriod(int step) {
  // The namespace is needed because the member function of the same name hides the free one. How
  // far a step goes depends on the view.
  anchor_ = tandrel::movePeriod(view_, anchor_, step);
  updateToolbar();
  showEntries();
}

void ScheduleScreen::goToToday() {
  anchor_ = today();
  updateToolbar();
  showEntries();
}

void ScheduleScreen::setPlatformVisible(SchedulePlatform platform, bool visible) {
  if (visible) {
    filter_.visiblePlatforms.insert(platform);
  } else {
    filter_.visiblePlatforms.erase(platform);
  }
  // set_active emits toggled, which calls this method again; the comparison ends that loop. Hiding
  // a platform from code switches its chip off, the inner call finds both equal, and showEntries
  // runs twice with the same filter.
  if (chips_.at(platform)->get_active() != visible) chips_.at(platform)->set_active(visible);
  showEntries();
}

void ScheduleScreen::setShowFinished(bool show) {
  filter_.showFinished = show;
  // The same guard against endless calls as for the platform chips.
  if (showFinished_->get_active() != show) showFinished_->set_active(show);
  showEntries();
}

void ScheduleScreen::updateToolbar() {
  const bool calendar = view_ != ScheduleView::list;
  periodControls_->set_visible(calendar);
  if (calendar) {
    // The list has no period, so its title is not updated there; setView brings it up to date on
    // the way back to a calendar.
    periodTitle_->set_text(schedulePeriodTitle(view_, anchor_, scheduleDateLocale()));
  }
}

void ScheduleScreen::entriesArrived(const Result<std::vector<ScheduleEntry>>& result) {
  if (!result.ok()) {
    // Dropping the entries makes showEntries return early, so a filter or view change cannot cover
    // the error with old data. With shownView_ cleared, the next good result builds a new view
    // instead of updating one the frame no longer shows.
    entries_.reset();
    shownView_ = nullptr;
    shownList_.clear();
    frame_->showError(result.error());
    return;
  }
  entries_ = result.value();
  showEntries();
  // Several results may each queue a check before the first one runs; checkMissed tests the flag
  // again and lets just one through.
  if (!missedChecked_) {
    // After the frame that shows the entries.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock()) runGuarded([this] { checkMissed(); });
    });
  }
}

void ScheduleScreen::reelsArrived(const Result<std::vector<ReelRow>>& result) {
  // An error keeps the last known reels in the panel; unlike the entries, they have no place here
  // to show it.
  if (!result.ok()) return;
  reels_ = result.value();
  reelsKnown_ = true;
  reelPanel_->setReels(reels_);
  daily_->set_sensitive(!reels_.empty());
}

// Brings the frame in line with view_, anchor_, filter_ and the entries. It is called after each
// change to any of them, so it first tries to keep the widget it has.
void ScheduleScreen::showEntries() {
  if (!entries_) return;
  if (view_ == ScheduleView::list) {
    // The list gets entries already filtered, which makes two results comparable: a change to a
    // hidden schedule leaves shown equal. The calendars get all entries together with the filter.
    auto shown = filterScheduleEntries(*entries_, filter_);
    // The same cards again: nothing to rebuild under the pointer.
    if (shownView_ && shownKind_ == ScheduleView::list && shownList_ == shown) return;
    shownList_ = std::move(shown);
    auto* list = Gtk::make_managed<ScheduleListView>(
        shownList_, [this](const std::string& id) { openSchedule(id); });
    frame_->showData(list);
    shownView_ = list;
    shownKind_ = ScheduleView::list;
    return;
  }
  const CalendarDate start = periodStart(view_, anchor_);
  // Same view and same period: only the entries are exchanged. The cast holds because the list
  // case has returned above, so a matching shownKind_ means that a month or week view was stored.
  if (shownView_ && shownKind_ == view_ && shownAnchor_ == start) {
    static_cast<CalendarDaysView*>(shownView_)->setEntries(*entries_, filter_);
    return;
  }
  CalendarActions actions{
      .openSchedule = [this](const std::string& id) { openSchedule(id); },
      .drop = [this](const std::string& data, CalendarDate day) { handleCalendarDrop(data, day); },
  };
  const std::string dateLocale = scheduleDateLocale();
  CalendarDaysView* view = nullptr;
  if (view_ == ScheduleView::month) {
    view = Gtk::make_managed<MonthGrid>(anchor_, *entries_, filter_, std::move(actions), today(),
                                        dateLocale);
  } else {
    view = Gtk::make_managed<WeekColumns>(anchor_, *entries_, filter_, std::move(actions), today(),
                                          dateLocale);
  }
  frame_->showData(view);
  shownView_ = view;
  shownKind_ = view_;
  // The start of the period is stored and not anchor_, since the test above compares starts.
  shownAnchor_ = start;
}

// Handles both things that can be dropped on a day: a schedule is moved there, a reel opens the
// dialog with that day filled in. Unreadable data and ids not in the current lists are ignored.
void ScheduleScreen::handleCalendarDrop(const std::string& data, CalendarDate day) {
  const auto item = parseCalendarDragData(data);
  if (!item) return;
  if (item->kind == CalendarDragItem::Kind::schedule) {
    if (!entries_) return;
    for (const auto& entry : *entries_) {
      if (entry.schedule.id != item->id) continue;
      // The current moment is needed because the drag carries just an id, while movedToDay works
      // from the old time and the new day.
      const DateTime moved = movedToDay(entry.schedule.scheduledAt, day);
      auto repository = container_.read(scheduleRepositoryProvider);
      // Nothing here moves the card itself; the calendar changes when entriesArrived next delivers
      // entries. The closure holds its own id and moment, as the entry may be replaced meanwhile.
      runWithErrorSnackBar(*this, [repository, id = item->id, moved](auto done) {
        repository->reschedule(id, moved).then([done](Result<int64_t> written) {
          done(written.ok() ? Result<void>::success() : Result<void>::failure(written.error()));
        });
      });
      return;
    }
    return;
  }
  for (const auto& reel : reels_) {
    if (reel.id != item->id) continue;
    if (get_mapped()) showSchedulePostDialog(*this, container_, reel, day);
    return;
  }
}

void ScheduleScreen::checkMissed() {
  if (missedChecked_ || !entries_) return;
  // Set before looking, so the question comes at most once for each screen, even if nothing was
  // missed or more entries arrive later.
  missedChecked_ = true;
  std::vector<ScheduleRow> rows;
  rows.reserve(entries_->size());
  for (const auto& entry : *entries_) rows.push_back(entry.schedule);
  const auto missedRows = missedSchedules(rows, container_.read(scheduleClockProvider)());
  if (missedRows.empty() || !WeakWidget(*this).mounted()) return;
  std::vector<ScheduleEntry> missed;
  // missedSchedules works on bare rows, while the dialog also needs the reel titles, so each row
  // is matched back to its entry by id. The order is that of missedRows.
  for (const auto& row : missedRows) {
    for (const auto& entry : *entries_) {
      if (entry.schedule.id == row.id) missed.push_back(entry);
    }
  }
  showMissedDialog(missed);
}

void ScheduleScreen::showMissedDialog(const std::vector<ScheduleEntry>& missed) {
  // Shared and separate from missed, which is gone when the user answers; the chain of writes also
  // keeps it alive to its end.
  auto ids = std::make_shared<std::vector<std::string>>();
  for (const auto& entry : missed) ids->push_back(entry.schedule.id);
  const WeakWidget weak(*this);
  auto* dialog = new MissedSchedulesDialog(
      *this, missed,
      [this, weak](const std::string& id) {
        if (weak.mounted()) openSchedule(id);
      },
      [this, weak, ids, repository = container_.read(scheduleRepositoryProvider)] {
        if (!weak.mounted()) return;
        runWithErrorSnackBar(
            *this, [repository, ids](auto done) { setDueInTurn(repository, ids, 0, done); });
      },
      [this, alive = std::weak_ptr<bool>(alive_)] {
        // Here it matters that the screen exists, not that it is mounted: the pointer must be
        // cleared on a hidden screen too, or the destructor would dismiss a dialog that is already
        // gone.
        if (alive.lock()) missedDialog_ = nullptr;
      });
  missedDialog_ = dialog;
  dialog->show_all();
  dialog->present();
}

void ScheduleScreen::lookAtPendingRequest() {
  const auto requests = container_.read(pendingRouteProvider);
  const auto value = requests->state();
  // An unmounted screen leaves the request where it is, so a later look can still take it up.
  if (!value || !WeakWidget(*this).mounted()) return;
  // Cleared before opening, so that one request opens one dialog. If this change calls the
  // listener again, that call finds no value and returns; value is a copy and stays usable below.
  requests->set(std::nullopt);
  // An empty id is used up like any other request but opens nothing.
  if (!value->empty()) openSchedule(*value);
}

// Cards in each view, rows of the missed dialog and pending requests all end here.
void ScheduleScreen::openSchedule(const std::string& scheduleId) {
  openUploadKit(*this, container_, scheduleId);
}

}  // namespace tandrel
