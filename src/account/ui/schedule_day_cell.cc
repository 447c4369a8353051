/*
 * Frames one calendar day and carries a drag over it from hover to delivery. Both constructors
 * take a column from buildFrame, which already holds the day number, and pack their content below
 * it. GTK then drives the rest: motion answers the source, a drop requests the data, and its
 * arrival hands the text to the action and ends the drag. The highlight flag and its style class
 * change together in setDragOver.
 */
#include "account/ui/schedule_day_cell.h"

#include <gtkmm.h>

#include "controls/brand_colors.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"

namespace tandrel {

ScheduleDayCell::ScheduleDayCell(std::chrono::year_month_day day,
                                 const std::vector<Gtk::Widget*>& entries, DropAction onDrop,
                                 bool outsideMonth,
                                 std::optional<std::chrono::year_month_day> today)
    : day_(day),
      onDrop_(std::move(onDrop)),
      style_(dayNumberStyle(day, today.value_or(localToday()), outsideMonth)),
      number_(Gtk::manage(new Gtk::Label(std::to_string(unsigned(day.day()))))) {
  // buildFrame reads style_ and number_, so it can run only once the initialisers above are done.
  Gtk::Box& column = buildFrame();
  auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  for (auto* entry : entries) list->pack_start(*entry, Gtk::PACK_SHRINK);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // Without horizontal scrolling the cell asks for the full width of its entries; only extra
  // height is scrolled.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*list);
  column.pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
}

ScheduleDayCell::ScheduleDayCell(std::chrono::year_month_day day, Gtk::Widget* body,
                                 DropAction onDrop, bool outsideMonth,
                                 std::optional<std::chrono::year_month_day> today)
    : day_(day),
      onDrop_(std::move(onDrop)),
      style_(dayNumberStyle(day, today.value_or(localToday()), outsideMonth)),
      number_(Gtk::manage(new Gtk::Label(std::to_string(unsigned(day.day()))))) {
  Gtk::Box& column = buildFrame();
  // A null body leaves a cell with just its number, which still accepts drops.
  if (body) column.pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
}

Gtk::Box& ScheduleDayCell::buildFrame() {
  get_style_context()->add_class("schedule-day-cell");
  // Any target and action: the drop handler asks for the first target the
  // source offers.
  gtk_drag_dest_set(GTK_WIDGET(gobj()), GtkDestDefaults(0), nullptr, 0,
                    GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));

  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  column->set_border_width(6);
  number_->set_xalign(0);
  switch (style_) {
    case DayNumberStyle::kToday:
      styleLabel(*number_, {.size = 13, .weight = 800, .color = kBrandAccent});
      break;
    case DayNumberStyle::kMuted:
      styleLabel(*number_, {.size = 13, .weight = 400, .color = kSecondaryColor});
      break;
    case DayNumberStyle::kNormal:
      styleLabel(*number_, {.size = 13, .weight = 400, .color = std::nullopt});
      break;
  }
  column->pack_start(*number_, Gtk::PACK_SHRINK);
  add(*column);
  return *column;
}

void ScheduleDayCell::setDragOver(bool over) {
  dragOver_ = over;
  if (over) {
    get_style_context()->add_class("drag-over");
  } else {
    get_style_context()->remove_class("drag-over");
  }
}

// The drop target is set up with no GTK defaults, so this handler must answer every motion itself.
bool ScheduleDayCell::on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                                     guint time) {
  setDragOver(true);
  const auto suggested = context->get_suggested_action();
  // A status of no action would refuse the drop, so a source that suggests none is offered a copy.
  context->drag_status(suggested ? suggested : Gdk::ACTION_COPY, time);
  return true;
}

void ScheduleDayCell::on_drag_leave(const Glib::RefPtr<Gdk::DragContext>&, guint) {
  setDragOver(false);
}

bool ScheduleDayCell::on_drag_drop(const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                                   guint time) {
  setDragOver(false);
  const auto targets = context->list_targets();
  // Returning false tells GTK that the drop is not accepted here.
  if (targets.empty()) return false;
  // The data arrives later in on_drag_data_received, which is why the drag is not finished here.
  drag_get_data(context, targets.front(), time);
  return true;
}

void ScheduleDayCell::on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                                            const Gtk::SelectionData& data, guint, guint time) {
  // GTK reports a failed transfer as length -1; a length of 0 is an empty text and still counts as
  // received.
  const bool received = data.get_length() >= 0;
  if (received) runGuarded([&] { drop(data.get_data_as_string()); });
  // Success means that the data arrived, whatever the action did with it. The false keeps the
  // source from being asked to delete its data, even on a move.
  context->drag_finish(received, false, time);
}

void ScheduleDayCell::drop(const std::string& data) {
  if (onDrop_) onDrop_(data, day_);
}

}  // namespace tandrel
