#pragma once

#include <gtkmm/box.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/schedule_calendar.h"
#include "controls/ui/segmented_choice.h"
#include "core/main_loop.h"
#include "core/schedule_repository.h"
#include "core/subscription.h"

namespace Gtk {
class Button;
class Label;
class ToggleButton;
}  // namespace Gtk

namespace tandrel {

class AsyncValueFrame;
class CalendarDaysView;
class Container;
class ReelDragPanel;
class SharedDialog;

// The posting plan ("/schedule"): a month, week or list view of the
// schedules with platform and finished filters, the reels to drag onto a
// day, daily scheduling, a warning about missed schedules once per visit,
// and the Upload Kit a reminder asked for.
class ScheduleScreen : public Gtk::Box {
 public:
  explicit ScheduleScreen(tandrel::Container& container);
  ~ScheduleScreen() override;

  ScheduleView view() const { return view_; }
  CalendarDate anchor() const { return anchor_; }
  const ScheduleFilter& filter() const { return filter_; }
  bool missedChecked() const { return missedChecked_; }

  void setView(ScheduleView view);
  // Previous (-1) or next (+1) period.
  void movePeriod(int step);
  void goToToday();
  void setPlatformVisible(SchedulePlatform platform, bool visible);
  void setShowFinished(bool show);
  // What a drop of a calendar drag item on a day does.
  void handleCalendarDrop(const std::string& data, CalendarDate day);

  Gtk::Button& dailyScheduleButton() { return *daily_; }
  Gtk::Button& previousButton() { return *previous_; }
  Gtk::Button& nextButton() { return *next_; }
  Gtk::Button& todayButton() { return *today_; }
  const Gtk::Label& periodTitle() const { return *periodTitle_; }
  // Previous, the period's title, next and Today: hidden in the list view.
  Gtk::Box& periodControls() { return *periodControls_; }
  Gtk::ToggleButton& platformChip(SchedulePlatform platform) { return *chips_.at(platform); }
  Gtk::ToggleButton& showFinishedChip() { return *showFinished_; }
  SegmentedChoice<ScheduleView>& viewChoice() { return *viewChoice_; }
  ReelDragPanel& reelPanel() { return *reelPanel_; }
  // The view shown: a MonthGrid, WeekColumns or ScheduleListView; null
  // while loading or failed.
  Gtk::Widget* shownView() const { return shownView_; }
  // The missed-schedules dialog while it is shown.
  SharedDialog* missedDialog() const { return missedDialog_; }

 private:
  Gtk::Widget* buildTitleBar();
  Gtk::Widget* buildToolbar();
  void entriesArrived(const Result<std::vector<ScheduleEntry>>& result);
  void reelsArrived(const Result<std::vector<ReelRow>>& result);
  // Shows the view of the current state; keeps a calendar of the same
  // period and only hands it the entries.
  void showEntries();
  void updateToolbar();
  CalendarDate today() const;
  void checkMissed();
  void showMissedDialog(const std::vector<ScheduleEntry>& missed);
  void lookAtPendingRequest();
  void openSchedule(const std::string& scheduleId);

  tandrel::Container& container_;
  ScheduleView view_ = ScheduleView::month;
  CalendarDate anchor_;
  ScheduleFilter filter_;
  bool missedChecked_ = false;
  std::optional<std::vector<ScheduleEntry>> entries_;
  std::vector<ReelRow> reels_;
  bool reelsKnown_ = false;
  bool firstFrameSeen_ = false;

  SegmentedChoice<ScheduleView>* viewChoice_ = nullptr;
  Gtk::Button* daily_ = nullptr;
  Gtk::Button* previous_ = nullptr;
  Gtk::Button* next_ = nullptr;
  Gtk::Button* today_ = nullptr;
  Gtk::Label* periodTitle_ = nullptr;
  Gtk::Box* periodControls_ = nullptr;
  std::map<SchedulePlatform, Gtk::ToggleButton*> chips_;
  Gtk::ToggleButton* showFinished_ = nullptr;
  ReelDragPanel* reelPanel_ = nullptr;
  AsyncValueFrame* frame_ = nullptr;
  Gtk::Widget* shownView_ = nullptr;
  ScheduleView shownKind_ = ScheduleView::list;
  CalendarDate shownAnchor_;
  std::vector<ScheduleEntry> shownList_;
  SharedDialog* missedDialog_ = nullptr;

  Subscription entriesSubscription_;
  Subscription reelsSubscription_;
  Subscription pendingSubscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
