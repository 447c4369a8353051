#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account/schedule_calendar.h"
#include "account/ui/schedule_day_cell.h"
#include "core/schedule_repository.h"

namespace Gtk {
class Grid;
}

namespace tandrel {

// What the posting schedule's views do with the user's requests.
struct CalendarActions {
  // Opens the Upload Kit of a schedule.
  std::function<void(const std::string& scheduleId)> openSchedule;
  // A dragged item (calendarDragData) dropped on a day.
  std::function<void(const std::string& data, CalendarDate day)> drop;
};

// The target of the calendar's in-window drags; the data is the
// calendarDragData text.
inline constexpr const char* kCalendarDragTarget = "tandrel/calendar-item";

// Makes the widget a drag source of that text; the icon is what paintIcon
// draws into a width x height surface.
void makeCalendarDragSource(
    Gtk::Widget& widget, std::function<std::string()> data,
    std::function<void(const Cairo::RefPtr<Cairo::Context>&, int width, int height)> paintIcon,
    int width, int height);

// One schedule on its day: "HH:MM title" on the platform's colour, a bar of
// it on the left; dragged to another day, it moves the plan there. Click,
// Enter or Space opens its Upload Kit.
class ScheduleChip : public Gtk::EventBox {
 public:
  ScheduleChip(ScheduleEntry entry, std::function<void(const std::string&)> open);

  const ScheduleEntry& entry() const { return entry_; }
  const std::string& text() const { return text_; }
  bool struckThrough() const;
  bool active() const;
  void activate();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

  ScheduleEntry entry_;
  std::string text_;
  std::function<void(const std::string&)> open_;
  bool pressed_ = false;
};

// A day of the calendar with one chip per entry of the day.
class CalendarDayCell : public ScheduleDayCell {
 public:
  CalendarDayCell(CalendarDate day, const std::vector<ScheduleEntry>& entries,
                  const CalendarActions& actions, bool outsideMonth, CalendarDate today);

  CalendarDate day() const { return day_; }
  const std::vector<ScheduleEntry>& entries() const { return entries_; }
  std::vector<ScheduleChip*> chips() const { return chips_; }

 private:
  CalendarDayCell(CalendarDate day, const std::vector<ScheduleEntry>& entries,
                  const CalendarActions& actions, bool outsideMonth, CalendarDate today,
                  std::vector<ScheduleChip*> chips);

  CalendarDate day_;
  std::vector<ScheduleEntry> entries_;
  std::vector<ScheduleChip*> chips_;
};

// Days in rows of seven under a header of weekday names; a new list of
// entries replaces only the cells whose entries changed.
class CalendarDaysView : public Gtk::Box {
 public:
  void setEntries(const std::vector<ScheduleEntry>& entries);
  const std::vector<CalendarDayCell*>& cells() const { return cells_; }
  CalendarDayCell* cellOf(CalendarDate day) const;
  // Cells built since the view was made (the first build included).
  int cellsBuilt() const { return cellsBuilt_; }

 protected:
  CalendarDaysView(std::vector<CalendarDate> days, std::optional<std::chrono::month> anchorMonth,
                   std::string weekdaySkeleton, CalendarActions actions, CalendarDate today,
                   const std::string& dateLocale);

 private:
  void placeCell(std::size_t index, std::vector<ScheduleEntry> entries);

  std::vector<CalendarDate> days_;
  std::optional<std::chrono::month> anchorMonth_;
  CalendarActions actions_;
  CalendarDate today_;
  Gtk::Grid* grid_;
  std::vector<CalendarDayCell*> cells_;
  int cellsBuilt_ = 0;
};

// Six weeks from the Monday on or before the first of the anchor's month;
// days of other months muted.
class MonthGrid : public CalendarDaysView {
 public:
  MonthGrid(CalendarDate anchor, const std::vector<ScheduleEntry>& entries, CalendarActions actions,
            CalendarDate today, const std::string& dateLocale);
};

// The seven days of the anchor's week, each under its full weekday name.
class WeekColumns : public CalendarDaysView {
 public:
  WeekColumns(CalendarDate anchor, const std::vector<ScheduleEntry>& entries,
              CalendarActions actions, CalendarDate today, const std::string& dateLocale);
};

// One card per entry, or "Nothing scheduled yet".
class ScheduleListView : public Gtk::Box {
 public:
  ScheduleListView(const std::vector<ScheduleEntry>& entries,
                   std::function<void(const std::string&)> open);
  bool empty() const { return empty_; }

 private:
  bool empty_ = true;
};

// The reels to drag onto a day ("Drag a reel onto a date"); Enter on a row
// schedules it without a drag.
class ReelDragPanel : public Gtk::Box {
 public:
  ReelDragPanel(const std::vector<ReelRow>& reels, std::function<void(const ReelRow&)> schedule);
  void setReels(const std::vector<ReelRow>& reels);
  const std::vector<Gtk::Widget*>& rows() const { return rows_; }

 private:
  std::function<void(const ReelRow&)> schedule_;
  Gtk::Box* body_;
  std::vector<ReelRow> reels_;
  std::vector<Gtk::Widget*> rows_;
  bool shown_ = false;
};

}  // namespace tandrel
