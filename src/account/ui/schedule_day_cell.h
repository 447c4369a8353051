#pragma once

#include <gtkmm/eventbox.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account/calendar_day.h"

namespace Gtk {
class Box;
class Label;
}  // namespace Gtk

namespace tandrel {

// One day of the posting schedule's month and week grids: a bordered box
// that accepts any dragged object (tinted with the accent at 15 % while one
// is over it), holding the day-of-month number and, below it, the day's
// entry views (managed; the cell owns them) filling the rest.
class ScheduleDayCell : public Gtk::EventBox {
 public:
  // Gets the dropped object's data as text and the cell's day.
  using DropAction = std::function<void(const std::string&, std::chrono::year_month_day)>;

  // today defaults to the local clock's date when the cell is built.
  ScheduleDayCell(std::chrono::year_month_day day, const std::vector<Gtk::Widget*>& entries,
                  DropAction onDrop, bool outsideMonth,
                  std::optional<std::chrono::year_month_day> today = std::nullopt);
  // The same with one view (managed, may be null) filling the rest of the
  // cell without a scroller of the cell's own: a view that scrolls itself.
  ScheduleDayCell(std::chrono::year_month_day day, Gtk::Widget* body, DropAction onDrop,
                  bool outsideMonth, std::optional<std::chrono::year_month_day> today);

  DayNumberStyle numberStyle() const { return style_; }
  const Gtk::Label& numberLabel() const { return *number_; }
  bool dragOver() const { return dragOver_; }
  // Hands a dropped object's data to the drop action.
  void drop(const std::string& data);

 protected:
  bool on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                      guint time) override;
  void on_drag_leave(const Glib::RefPtr<Gdk::DragContext>& context, guint time) override;
  bool on_drag_drop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                    guint time) override;
  void on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                             const Gtk::SelectionData& data, guint info, guint time) override;

 private:
  // The border, the drop target and the number; answers the column below it.
  Gtk::Box& buildFrame();
  void setDragOver(bool over);

  std::chrono::year_month_day day_;
  DropAction onDrop_;
  DayNumberStyle style_;
  Gtk::Label* number_;
  bool dragOver_ = false;
};

}  // namespace tandrel
