#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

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

// The schedules of one day as a column of chips drawn by one widget (a
// month can hold hundreds): each chip shows "HH:MM title" on the platform's
// colour (30 % while active, 12 % otherwise) with a bar of it on the left,
// struck through when done. A chip dragged to another day moves the plan
// there (the drag shows the chip 140 px wide); a click opens its Upload
// Kit. It fills the rest of its cell and scrolls itself when the chips do
// not fit. From the keyboard: Tab reaches the first chip, Up and Down move
// between chips, Enter or Space opens the focused one.
class ScheduleChipList : public Gtk::DrawingArea {
 public:
  static constexpr int kChipHeight = 20;
  static constexpr int kGap = 4;

  ScheduleChipList(std::vector<ScheduleEntry> entries,
                   std::function<void(const std::string&)> open);

  std::size_t size() const { return entries_.size(); }
  const ScheduleEntry& entry(std::size_t index) const { return entries_.at(index); }
  // "HH:MM title" of the chip.
  std::string text(std::size_t index) const;
  bool struckThrough(std::size_t index) const;
  bool active(std::size_t index) const;
  void activate(std::size_t index);
  // The chip at a height in the widget; none below the last.
  std::optional<std::size_t> chipAt(double y) const;
  // The chip the keyboard is on while the widget has the focus.
  std::optional<std::size_t> focusedChip() const { return focused_; }
  // How far the chips are scrolled up, in pixels.
  double scrollOffset() const { return offset_; }
  void scrollTo(double offset);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus(Gtk::DirectionType direction) override;
  bool on_scroll_event(GdkEventScroll* event) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) override;
  void on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>& context,
                        Gtk::SelectionData& selection, guint info, guint time) override;

 private:
  void paintChip(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double y, int width);
  int contentHeight() const;
  void focusChip(std::size_t index);

  std::vector<ScheduleEntry> entries_;
  std::function<void(const std::string&)> open_;
  std::optional<std::size_t> pressed_;
  std::optional<std::size_t> dragged_;
  std::optional<std::size_t> focused_;
  double offset_ = 0;
};

// A day of the calendar with its schedules as chips.
class CalendarDayCell : public ScheduleDayCell {
 public:
  CalendarDayCell(CalendarDate day, const std::vector<ScheduleEntry>& entries,
                  const CalendarActions& actions, bool outsideMonth, CalendarDate today);

  CalendarDate day() const { return day_; }
  const std::vector<ScheduleEntry>& entries() const { return entries_; }
  // None on a day without schedules.
  ScheduleChipList* chips() const { return chips_; }

 private:
  CalendarDayCell(CalendarDate day, const std::vector<ScheduleEntry>& entries,
                  const CalendarActions& actions, bool outsideMonth, CalendarDate today,
                  ScheduleChipList* chips);

  CalendarDate day_;
  std::vector<ScheduleEntry> entries_;
  ScheduleChipList* chips_;
};

// Days in rows of seven under a header of weekday names; a new list of
// entries replaces only the cells whose entries changed.
class CalendarDaysView : public Gtk::Box {
 public:
  // The entries the filter shows go to their days' cells.
  void setEntries(const std::vector<ScheduleEntry>& entries, const ScheduleFilter& filter = {});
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
  MonthGrid(CalendarDate anchor, const std::vector<ScheduleEntry>& entries,
            const ScheduleFilter& filter, CalendarActions actions, CalendarDate today,
            const std::string& dateLocale);
};

// The seven days of the anchor's week, each under its full weekday name.
class WeekColumns : public CalendarDaysView {
 public:
  WeekColumns(CalendarDate anchor, const std::vector<ScheduleEntry>& entries,
              const ScheduleFilter& filter, CalendarActions actions, CalendarDate today,
              const std::string& dateLocale);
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
