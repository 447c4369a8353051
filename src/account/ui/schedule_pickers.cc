/*
 * Two buttons that each edit a value in a popover. Whether a change comes from the popover or from
 * a caller, it goes through pick, which stores the value, renews the label and calls onPicked_
 * only if the value differs. Writing to the inner widgets makes them emit the signals a user would
 * cause, so updating_ is set meanwhile and the handlers ignore them.
 */
#include "account/ui/schedule_pickers.h"

#include <gtkmm.h>

#include <fmt/format.h>

#include "core/main_loop.h"

namespace tandrel {
namespace {

using namespace std::chrono;

// Two digits, as a clock shows them.
Gtk::SpinButton* clockField(int upper) {
  auto* field =
      Gtk::make_managed<Gtk::SpinButton>(Gtk::Adjustment::create(0, 0, upper, 1, 5, 0), 1, 0);
  field->set_numeric(true);
  // Wrapping stays within one field: stepping up from 10:59 in the minutes gives 10:00, not 11:00.
  field->set_wrap(true);
  field->set_width_chars(2);
  gtk_orientable_set_orientation(GTK_ORIENTABLE(field->gobj()), GTK_ORIENTATION_VERTICAL);
  // Returning true tells GTK the text is already set; otherwise its own formatting would replace
  // "07" with "7".
  field->signal_output().connect([field] {
    field->set_text(fmt::format("{:02}", int(field->get_value())));
    return true;
  });
  return field;
}

}  // namespace

DatePickButton::DatePickButton(CalendarDate day, CalendarDate first, CalendarDate last, Text text,
                               std::function<void(CalendarDate)> onPicked)
    : day_(day),
      first_(first),
      last_(last),
      text_(std::move(text)),
      onPicked_(std::move(onPicked)),
      popover_(Gtk::make_managed<Gtk::Popover>(*this)),
      calendar_(Gtk::make_managed<Gtk::Calendar>()) {
  popover_->set_border_width(6);
  popover_->add(*calendar_);
  calendar_->show();
  showDay();
  calendar_->signal_day_selected().connect([this] { runGuarded([this] { calendarPicked(); }); });
  // The click has already picked the day through the selection signal, so only closing is left.
  calendar_->signal_day_selected_double_click().connect([this] { popover_->popdown(); });
  signal_clicked().connect([this] {
    showDay();
    popover_->popup();
    calendar_->grab_focus();
  });
}

void DatePickButton::showDay() {
  set_label(text_(day_));
  updating_ = true;
  // GTK counts months from 0 and chrono from 1, so March goes in as 2; calendarPicked adds the 1
  // back.
  calendar_->select_month(unsigned(day_.month()) - 1, int(day_.year()));
  calendar_->select_day(unsigned(day_.day()));
  updating_ = false;
}

void DatePickButton::calendarPicked() {
  if (updating_) return;
  guint y = 0;
  guint m = 0;
  guint d = 0;
  calendar_->get_date(y, m, d);
  const CalendarDate picked{year(int(y)), month(m + 1), std::chrono::day(d)};
  if (!pick(picked)) {
    // Moving to another month selects a day there; only a day inside the
    // limits stays chosen, so a month outside them snaps back.
    showDay();
  }
}

bool DatePickButton::pick(CalendarDate day) {
  // The validity test comes first because an invalid date has no dependable day count to compare.
  // Both limits are themselves allowed.
  if (!day.ok() || sys_days(day) < sys_days(first_) || sys_days(day) > sys_days(last_)) {
    return false;
  }
  // Compared before day_ is overwritten; picking the chosen day again succeeds without a callback.
  const bool changed = day != day_;
  day_ = day;
  set_label(text_(day_));
  if (changed && onPicked_) onPicked_(day_);
  return true;
}

TimePickButton::TimePickButton(TimeOfDay time, Text text, std::function<void(TimeOfDay)> onPicked)
    : time_(time),
      text_(std::move(text)),
      onPicked_(std::move(onPicked)),
      popover_(Gtk::make_managed<Gtk::Popover>(*this)),
      hour_(clockField(23)),
      minute_(clockField(59)) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  row->set_border_width(8);
  row->pack_start(*hour_, Gtk::PACK_SHRINK);
  row->pack_start(*Gtk::make_managed<Gtk::Label>(":"), Gtk::PACK_SHRINK);
  row->pack_start(*minute_, Gtk::PACK_SHRINK);
  popover_->add(*row);
  row->show_all();
  // time_ already holds this value, so the call fills the fields and label without reporting a
  // change.
  pick(time);
  for (auto* field : {hour_, minute_}) {
    field->signal_value_changed().connect([this] { runGuarded([this] { fieldsChanged(); }); });
    field->signal_activate().connect([this] { popover_->popdown(); });
  }
  signal_clicked().connect([this] {
    popover_->popup();
    hour_->grab_focus();
  });
}

void TimePickButton::pick(TimeOfDay time) {
  const bool changed = time != time_;
  time_ = time;
  // Without the flag, going from 09:30 to 10:45 would report 10:30 as soon as the hour was
  // written.
  updating_ = true;
  hour_->set_value(time.hour);
  minute_->set_value(time.minute);
  updating_ = false;
  set_label(text_(time_));
  if (changed && onPicked_) onPicked_(time_);
}

void TimePickButton::fieldsChanged() {
  if (updating_) return;
  // Both fields are read whichever one changed, so each step in either reports a complete time at
  // once.
  pick({hour_->get_value_as_int(), minute_->get_value_as_int()});
}

}  // namespace tandrel
