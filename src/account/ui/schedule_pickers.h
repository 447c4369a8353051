#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <string>

#include "account/schedule_calendar.h"

namespace Gtk {
class Calendar;
class Popover;
class SpinButton;
}  // namespace Gtk

namespace tandrel {

// A button showing a local date; it opens a calendar popover limited to
// [first, last]: a day outside cannot be picked (the calendar goes back to
// the chosen day). Every day picked replaces the chosen one; a double
// click or Escape closes the popover.
class DatePickButton : public Gtk::Button {
 public:
  using Text = std::function<std::string(CalendarDate)>;
  DatePickButton(CalendarDate day, CalendarDate first, CalendarDate last, Text text,
                 std::function<void(CalendarDate)> onPicked);

  CalendarDate day() const { return day_; }
  Gtk::Calendar& calendar() { return *calendar_; }
  Gtk::Popover& popover() { return *popover_; }
  // Picks a day as the calendar does; false (nothing changes) outside the
  // limits.
  bool pick(CalendarDate day);

 private:
  void showDay();
  void calendarPicked();

  CalendarDate day_;
  CalendarDate first_;
  CalendarDate last_;
  Text text_;
  std::function<void(CalendarDate)> onPicked_;
  Gtk::Popover* popover_;
  Gtk::Calendar* calendar_;
  bool updating_ = false;
};

// A button showing a time of day; it opens a popover with an hour and a
// minute field.
class TimePickButton : public Gtk::Button {
 public:
  using Text = std::function<std::string(TimeOfDay)>;
  TimePickButton(TimeOfDay time, Text text, std::function<void(TimeOfDay)> onPicked);

  TimeOfDay time() const { return time_; }
  Gtk::SpinButton& hourField() { return *hour_; }
  Gtk::SpinButton& minuteField() { return *minute_; }
  Gtk::Popover& popover() { return *popover_; }
  void pick(TimeOfDay time);

 private:
  void fieldsChanged();

  TimeOfDay time_;
  Text text_;
  std::function<void(TimeOfDay)> onPicked_;
  Gtk::Popover* popover_;
  Gtk::SpinButton* hour_;
  Gtk::SpinButton* minute_;
  bool updating_ = false;
};

}  // namespace tandrel
