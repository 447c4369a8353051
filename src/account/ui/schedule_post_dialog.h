#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "account/schedule_calendar.h"
#include "controls/ui/shared_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/db/row_records.h"

namespace Gtk {
class CheckButton;
class Entry;
class Label;
}  // namespace Gtk

namespace tandrel {

class Container;
class DatePickButton;
class TimePickButton;
template <class T>
class LabeledDropdown;

// Plans one upload of a reel: platform (TikTok first), day (the given one or
// tomorrow), time (19:00), early reminder (15 minutes) and a note. Schedule
// creates the row; a failed write shows its error over the context.
class ScheduleReelDialog : public SharedDialog {
 public:
  // done gets whether a row was written.
  ScheduleReelDialog(Gtk::Widget& context, tandrel::Container& container, ReelRow reel,
                     std::optional<CalendarDate> initialDay, std::function<void(bool)> done);
  ~ScheduleReelDialog() override;

  SchedulePlatform platform() const { return platform_; }
  CalendarDate day() const;
  TimeOfDay time() const;
  int remindBeforeMinutes() const { return remind_; }
  LabeledDropdown<SchedulePlatform>& platformField() { return *platformField_; }
  LabeledDropdown<int>& remindField() { return *remindField_; }
  DatePickButton& dayButton() { return *dayButton_; }
  TimePickButton& timeButton() { return *timeButton_; }
  Gtk::Entry& noteField() { return *note_; }
  const Gtk::Label& zoneLabel() const { return *zone_; }

 protected:
  void answered(bool confirmed) override;

 private:
  tandrel::Container& container_;
  WeakWidget origin_;
  ReelRow reel_;
  std::function<void(bool)> done_;
  SchedulePlatform platform_ = SchedulePlatform::tiktok;
  int remind_ = 15;
  LabeledDropdown<SchedulePlatform>* platformField_;
  LabeledDropdown<int>* remindField_;
  DatePickButton* dayButton_;
  TimePickButton* timeButton_;
  Gtk::Entry* note_;
  Gtk::Label* zone_;
};

// Shows the dialog over the context's window. Returns it; it deletes itself
// once answered.
ScheduleReelDialog* showSchedulePostDialog(Gtk::Widget& context, tandrel::Container& container,
                                           const ReelRow& reel,
                                           std::optional<CalendarDate> initialDay = std::nullopt,
                                           std::function<void(bool)> done = nullptr);

// Plans several reels one per day at one time: the ticked reels in the
// order of the list, from the start day on.
class DailyScheduleDialog : public SharedDialog {
 public:
  DailyScheduleDialog(Gtk::Widget& context, tandrel::Container& container,
                      std::vector<ReelRow> reels, std::function<void(int written)> done);
  ~DailyScheduleDialog() override;

  Gtk::CheckButton& tick(std::size_t index) { return *ticks_.at(index); }
  LabeledDropdown<SchedulePlatform>& platformField() { return *platformField_; }
  DatePickButton& startButton() { return *startButton_; }
  TimePickButton& timeButton() { return *timeButton_; }
  // The ticked reels in list order.
  std::vector<ReelRow> picked() const;

 protected:
  void answered(bool confirmed) override;

 private:
  void ticksChanged();

  tandrel::Container& container_;
  WeakWidget origin_;
  std::vector<ReelRow> reels_;
  std::function<void(int)> done_;
  std::set<std::string> ticked_;
  SchedulePlatform platform_ = SchedulePlatform::tiktok;
  std::vector<Gtk::CheckButton*> ticks_;
  LabeledDropdown<SchedulePlatform>* platformField_;
  DatePickButton* startButton_;
  TimePickButton* timeButton_;
};

// Shows the daily dialog over the context's window; afterwards, while the
// context is shown, "N reels scheduled daily". Returns the dialog.
DailyScheduleDialog* showDailyScheduleDialog(Gtk::Widget& context, tandrel::Container& container,
                                             const std::vector<ReelRow>& reels,
                                             std::function<void(int written)> done = nullptr);

}  // namespace tandrel
