/*
 * Builds the calendar's month, week and list views and the panel of reels that can be dragged onto
 * days. MonthGrid and WeekColumns share CalendarDaysView, which sorts entries into days and
 * rebuilds only the cells whose entries changed; a cell with entries gets a ScheduleChipList that
 * paints, scrolls and activates its chips itself. Reel rows and chips offer the same drag target
 * with a text from calendarDragData, which names the kind of item and its id. Opening, scheduling
 * and dropping go out through callbacks given at construction.
 */
#include "account/ui/schedule_calendar_views.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm.h>

#include <algorithm>

#include <fmt/format.h>

#include "account/ui/schedule_widgets.h"
#include "controls/ui/clickable_card.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// Width of the picture dragged for a chip. It is fixed, so the picture does not depend on how wide
// the day's cell is.
constexpr int kChipDragWidth = 140;

// Shared by cards, reel rows and chips, so that all three react to the same keys, the keypad's
// included.
bool isActivateKey(guint key) {
  return key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter ||
         key == GDK_KEY_space || key == GDK_KEY_KP_Space;
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& color) {
  cr->set_source_rgba(color.r, color.g, color.b, color.a);
}

// The theme's focus ring around a focusable box, for keyboard users.
void drawFocus(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr) {
  // The ring is drawn one pixel inside the edges, so it is not cut off by the widget's bounds.
  if (!widget.has_focus()) return;
  widget.get_style_context()->render_focus(cr, 1, 1, widget.get_allocated_width() - 2,
                                           widget.get_allocated_height() - 2);
}

// A card of the list view: dot, title, "platform • time • reminder", status.
class ScheduleCard : public ClickableCard {
 public:
  // Reads the entry once to build the labels and keeps only its id for opening, so a changed entry
  // needs a new card.
  ScheduleCard(const ScheduleEntry& entry, std::function<void(const std::string&)> open)
      : id_(entry.schedule.id), open_(std::move(open)) {
    // Key events go to the focused widget, so without this the activate keys would not reach the
    // card.
    set_can_focus(true);
    get_style_context()->add_class("schedule-card");
    const auto texts = currentTexts();
    const SchedulePlatform platform = schedulePlatformByName(entry.schedule.platform);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->set_border_width(10);
    row->pack_start(*Gtk::make_managed<ColorDot>(schedulePlatformRgba(platform), 10),
                    Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(entry.reel.title);
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    styleLabel(*title, {.size = 13, .weight = 600, .color = std::nullopt});
    column->pack_start(*title, Gtk::PACK_SHRINK);
    auto* details = Gtk::make_managed<Gtk::Label>(
        schedulePlatformLabel(platform) + " • " + formatScheduleTime(entry.schedule.scheduledAt) +
        " • " + texts.reminderMinutesBefore(int(entry.schedule.remindBeforeMinutes)));
    details->set_xalign(0);
    details->set_ellipsize(Pango::ELLIPSIZE_END);
    details->set_name("schedule-card-details");
    styleLabel(*details, {.size = 12, .weight = 400, .color = kSecondaryColor});
    column->pack_start(*details, Gtk::PACK_SHRINK);
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    const std::string& status = entry.schedule.status;
    // Stays empty for a status other than "due" or "done", and the pill then gets no color of its
    // own.
    std::optional<Rgba> statusColor;
    if (status == "due") statusColor = kScheduleDueColor;
    if (status == "done") statusColor = kScheduleDoneColor;
    auto* pill = Gtk::make_managed<Gtk::Label>(scheduleStatusLabel(texts, status));
    pill->set_name("schedule-card-status");
    pill->get_style_context()->add_class("status-pill");
    styleLabel(*pill, {.size = 11, .weight = 600, .color = statusColor});
    pill->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*pill, Gtk::PACK_SHRINK);
    add(*row);
  }

 protected:
  bool onCardClicked() override {
    open_(id_);
    return true;
  }
  bool on_key_press_event(GdkEventKey* event) override {
    // The keyboard takes the same path as a click, so both open the same schedule.
    if (isActivateKey(event->keyval)) return onCardClicked();
    return ClickableCard::on_key_press_event(event);
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    // The card is drawn first, so that the focus ring lies on top of it.
    const bool drawn = ClickableCard::on_draw(cr);
    drawFocus(*this, cr);
    return drawn;
  }

 private:
  std::string id_;
  std::function<void(const std::string&)> open_;
};

// A row of the reel panel: handle, title, "Rendered" or "Draft".
class ReelDragRow : public Gtk::EventBox {
 public:
  // Keeps a copy of the reel, because the drag picture and the schedule callback use it long after
  // construction.
  ReelDragRow(const ReelRow& reel, std::function<void(const ReelRow&)> schedule)
      : reel_(reel), schedule_(std::move(schedule)) {
    set_can_focus(true);
    get_style_context()->add_class("reel-drag-row");
    const auto texts = currentTexts();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_border_width(8);
    row->pack_start(*Gtk::make_managed<MaterialIcon>("drag_indicator", 18, kSecondaryColor),
                    Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(reel.title);
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    auto* status =
        Gtk::make_managed<Gtk::Label>(reel.status == "rendered" ? texts.rendered() : texts.draft());
    status->set_xalign(0);
    styleLabel(*status, {.size = 11, .weight = 400, .color = kSecondaryColor});
    column->pack_start(*status, Gtk::PACK_SHRINK);
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    add(*row);
    // The data callback owns a copy of the id, while the picture callback reads reel_ through this
    // when a drag begins. The picture is 180 by 36.
    makeCalendarDragSource(
        *this,
        [id = reel.id] {
          return calendarDragData({CalendarDragItem::Kind::reel, id});
        },
        [this](const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
          // Half-pixel offsets put the one-pixel outline on whole pixels, which keeps it sharp.
          roundedRectPath(cr, 0.5, 0.5, width - 1, height - 1, 8);
          setSource(cr, kTileBase);
          // Keeps the path, so that the stroke below can outline the same shape.
          cr->fill_preserve();
          setSource(cr, kWhite.withOpacity(0.2));
          cr->set_line_width(1);
          cr->stroke();
          auto layout = styledLayout(*this, reel_.title, 12, 600);
          // Ten pixels stay free on each side: 180 - 20 leaves 160 for the title, which Pango
          // takes in its own units.
          layout->set_width((width - 20) * PANGO_SCALE);
          layout->set_ellipsize(Pango::ELLIPSIZE_END);
          int w = 0;
          int h = 0;
          layout->get_pixel_size(w, h);
          setSource(cr, kWhite);
          // Centers the title vertically: a text 16 high in a height of 36 starts at 10.
          cr->move_to(10, (height - h) / 2.0);
          layout->show_in_cairo_context(cr);
        },
        180, 36);
  }

  const ReelRow& reel() const { return reel_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override {
    // Without a schedule callback the key goes on to the base class as unhandled.
    if (isActivateKey(event->keyval) && schedule_) {
      schedule_(reel_);
      return true;
    }
    return Gtk::EventBox::on_key_press_event(event);
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const bool drawn = Gtk::EventBox::on_draw(cr);
    drawFocus(*this, cr);
    return drawn;
  }

 private:
  ReelRow reel_;
  std::function<void(const ReelRow&)> schedule_;
};

}  // namespace

// Makes a widget draggable with the left button. The picture is painted when a drag begins and the
// text is made when the drop side asks for it, so both reflect the state at that moment.
void makeCalendarDragSource(
    Gtk::Widget& widget, std::function<std::string()> data,
    std::function<void(const Cairo::RefPtr<Cairo::Context>&, int, int)> paintIcon, int width,
    int height) {
  // Limited to this application, so other programs are not offered the calendar's private text
  // format.
  widget.drag_source_set({Gtk::TargetEntry(kCalendarDragTarget, Gtk::TARGET_SAME_APP, 0)},
                         Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE | Gdk::ACTION_COPY);
  widget.signal_drag_begin().connect(
      [paintIcon, width, height](const Glib::RefPtr<Gdk::DragContext>& context) {
        runGuarded([&] {
          auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
          paintIcon(Cairo::Context::create(surface), width, height);
          // GTK puts the pointer at the surface's origin, so this offset places it 12 pixels from
          // the left edge and halfway down: at 18 for a height of 36.
          cairo_surface_set_device_offset(surface->cobj(), -12, -height / 2.0);
          gtk_drag_set_icon_surface(context->gobj(), surface->cobj());
        });
      },
      false);
  widget.signal_drag_data_get().connect(
      [data](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& selection, guint, guint) {
        runGuarded([&] {
          const std::string text = data();
          // The 8 is the size of one unit in bits, so the length is in bytes. GTK copies the data,
          // so the local string may end here.
          selection.set(selection.get_target(), 8, reinterpret_cast<const guint8*>(text.data()),
                        int(text.size()));
        });
      });
}

// Paints its chips in a single drawing area instead of making a widget for each. offset_ is the
// scrolled distance, focused_ the chip of the keyboard, pressed_ the chip of a click in progress
// and dragged_ the chip a drag would carry.
ScheduleChipList::ScheduleChipList(std::vector<ScheduleEntry> entries,
                                   std::function<void(const std::string&)> open)
    : entries_(std::move(entries)), open_(std::move(open)) {
  set_can_focus(true);
  get_style_context()->add_class("schedule-chips");
  // A drawing area gets button, key and scroll events only when it asks for them.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK |
             Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  set_vexpand(true);
  // The same target as in makeCalendarDragSource, but the picture and the data come from the drag
  // handlers below, because they depend on which chip was pressed.
  drag_source_set({Gtk::TargetEntry(kCalendarDragTarget, Gtk::TARGET_SAME_APP, 0)},
                  Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE | Gdk::ACTION_COPY);
}

// Throws for an index outside the list, as at() does.
std::string ScheduleChipList::text(std::size_t index) const {
  const auto& entry = entries_.at(index);
  return formatClockTime(entry.schedule.scheduledAt) + " " + entry.reel.title;
}

bool ScheduleChipList::struckThrough(std::size_t index) const {
  return entries_.at(index).schedule.status == "done";
}

bool ScheduleChipList::active(std::size_t index) const {
  return isActiveScheduleStatus(entries_.at(index).schedule.status);
}

void ScheduleChipList::activate(std::size_t index) {
  // An index past the end or an empty callback makes this a no-op.
  if (index < entries_.size() && open_) open_(entries_[index].schedule.id);
}

// Finds the chip at a height in the widget by adding the scroll offset and dividing by chip plus
// gap. Were a chip 20 high and the gap 2, y = 30 scrolled by 20 would give 50 / 22, index 2. The
// gap below a chip counts as part of it.
std::optional<std::size_t> ScheduleChipList::chipAt(double y) const {
  const double inContent = y + offset_;
  if (y < 0 || inContent < 0) return std::nullopt;
  const auto index = std::size_t(inContent / (kChipHeight + kGap));
  if (index >= entries_.size()) return std::nullopt;
  return index;
}

int ScheduleChipList::contentHeight() const {
  const int n = int(entries_.size());
  // Gaps lie only between chips, so there is one fewer than chips.
  return n == 0 ? 0 : n * kChipHeight + (n - 1) * kGap;
}

// Every change of offset_ goes through here, which keeps it between 0 and the part that does not
// fit: content of 200 in a height of 120 scrolls by 80 at most. Content that fits has a limit of
// 0.
void ScheduleChipList::scrollTo(double offset) {
  const double limit = std::max(0, contentHeight() - get_allocated_height());
  const double clamped = std::clamp(offset, 0.0, limit);
  if (clamped == offset_) return;
  offset_ = clamped;
  queue_draw();
}

void ScheduleChipList::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  // Runs after the base class has stored the new size, which scrollTo reads. A taller cell may
  // leave the old offset past its limit.
  scrollTo(offset_);
}

bool ScheduleChipList::on_scroll_event(GdkEventScroll* event) {
  // When everything fits, the event goes on, so that a scrollable parent can use it.
  if (contentHeight() <= get_allocated_height()) return false;
  double dy = 0;
  if (event->direction == GDK_SCROLL_SMOOTH) {
    // A smooth delta of 1 moves by one chip, the same as one step of a wheel.
    dy = event->delta_y * (kChipHeight + kGap);
  } else if (event->direction == GDK_SCROLL_UP) {
    dy = -(kChipHeight + kGap);
  } else if (event->direction == GDK_SCROLL_DOWN) {
    dy = kChipHeight + kGap;
  }
  scrollTo(offset_ + dy);
  return true;
}

void ScheduleChipList::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // One chip at least; the rest scrolls.
  natural = contentHeight();
  // An empty list asks for no height at all.
  minimum = std::min(natural, int(kChipHeight));
}

void ScheduleChipList::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

// Paints one chip at a given height, for on_draw as well as for the drag picture, so y is relative
// to the target surface and already has the scroll offset taken off.
void ScheduleChipList::paintChip(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                                 double y, int width) {
  const Rgba color =
      schedulePlatformRgba(schedulePlatformByName(entries_[index].schedule.platform));
  const bool isActive = active(index);
  // The rounded clip trims both the tint and the colored bar at the left. Restoring drops it
  // before the text is drawn.
  cr->save();
  roundedRectPath(cr, 0, y, width, kChipHeight, 4);
  cr->clip();
  setSource(cr, color.withOpacity(isActive ? 0.30 : 0.12));
  cr->paint();
  setSource(cr, color);
  cr->rectangle(0, y, 3, kChipHeight);
  cr->fill();
  cr->restore();
  auto layout = styledLayout(*this, text(index), 11, 500);
  // The text starts at 7 and keeps 3 free on the right, so a chip 140 wide leaves 130. The lower
  // bound matters because Pango reads a negative width as no limit.
  layout->set_width(std::max(0, width - 10) * PANGO_SCALE);
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  if (struckThrough(index)) {
    Pango::AttrList attributes;
    auto strike = Pango::Attribute::create_attr_strikethrough(true);
    attributes.insert(strike);
    layout->set_attributes(attributes);
  }
  int w = 0;
  int h = 0;
  layout->get_pixel_size(w, h);
  setSource(cr, kWhite.withOpacity(isActive ? 0.95 : 0.6));
  cr->move_to(7, y + (kChipHeight - h) / 2.0);
  layout->show_in_cairo_context(cr);
}

bool ScheduleChipList::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width();
  // Only the chips in the clip: a long day scrolls inside its cell.
  double top = 0;
  double bottom = get_allocated_height();
  double left = 0;
  double right = 0;
  // Replaces the starting values with the area that needs painting, in the widget's coordinates.
  cr->get_clip_extents(left, top, right, bottom);
  const int height = get_allocated_height();
  const bool overflows = contentHeight() > height;
  // Room on the right for the scroll mark.
  const int chipWidth = overflows ? width - 5 : width;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const double y = double(i) * (kChipHeight + kGap) - offset_;
    // Skips chips that lie wholly above or below that area.
    if (y + kChipHeight < top || y > bottom) continue;
    paintChip(cr, i, y, chipWidth);
    if (has_focus() && focused_ == i) {
      get_style_context()->render_focus(cr, 0, y, chipWidth, kChipHeight);
    }
  }
  if (overflows && height > 0) {
    // The mark's share of the height is the visible share of the content: 100 of 400 gives 25, and
    // at least 8 so that it stays visible.
    const double markHeight = std::max(8.0, double(height) * height / contentHeight());
    // Maps the scroll range onto the free track: with those numbers, an offset of 300 out of 300
    // gives 75, so the mark ends at the bottom edge. The divisor is positive because this runs
    // only when the content overflows.
    const double markTop = (height - markHeight) * (offset_ / (contentHeight() - height));
    roundedRectPath(cr, width - 3, markTop, 3, markHeight, 1.5);
    setSource(cr, kWhite.withOpacity(0.3));
    cr->fill();
  }
  return true;
}

bool ScheduleChipList::on_button_press_event(GdkEventButton* event) {
  pressed_.reset();
  // The type check leaves out the extra events GDK sends for double and triple clicks.
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) pressed_ = chipAt(event->y);
  // Kept apart from pressed_, which the release clears, because the drag handlers need the chip
  // later.
  dragged_ = pressed_;
  // The press is left unhandled, so that the drag source on this widget can still start a drag
  // from it.
  return false;
}

bool ScheduleChipList::on_button_release_event(GdkEventButton* event) {
  // Clears the press whatever happens next, so that it cannot pair with a later release.
  const auto pressed = std::exchange(pressed_, std::nullopt);
  // Counts as a click only if the button comes up over the chip it went down on.
  if (event->button != 1 || !pressed || event->x < 0 || event->x > get_allocated_width() ||
      chipAt(event->y) != pressed) {
    return false;
  }
  activate(*pressed);
  return true;
}

bool ScheduleChipList::on_key_press_event(GdkEventKey* event) {
  if (!focused_) return Gtk::DrawingArea::on_key_press_event(event);
  if (isActivateKey(event->keyval)) {
    activate(*focused_);
    return true;
  }
  // At the first chip Up is not taken, nor is Down at the last, and the key goes on to the base
  // class.
  if (event->keyval == GDK_KEY_Up && *focused_ > 0) {
    focusChip(*focused_ - 1);
    return true;
  }
  if (event->keyval == GDK_KEY_Down && *focused_ + 1 < entries_.size()) {
    focusChip(*focused_ + 1);
    return true;
  }
  return Gtk::DrawingArea::on_key_press_event(event);
}

bool ScheduleChipList::on_focus(Gtk::DirectionType direction) {
  // A day without chips is skipped in the focus order.
  if (entries_.empty()) return false;
  // Tab passes through: the first chip on entering, out on leaving.
  if (has_focus()) return false;
  grab_focus();
  // Entering backwards or upwards starts at the last chip, so that the order matches the direction
  // of travel.
  focusChip(direction == Gtk::DIR_TAB_BACKWARD || direction == Gtk::DIR_UP ? entries_.size() - 1
                                                                           : std::size_t{0});
  return true;
}

// Moves the keyboard's chip and scrolls no further than needed: a chip above the view is aligned
// with the top, one below it with the bottom.
void ScheduleChipList::focusChip(std::size_t index) {
  focused_ = index;
  // Keep the focused chip in view.
  const double top = double(index) * (kChipHeight + kGap);
  if (top < offset_) {
    scrollTo(top);
  } else if (top + kChipHeight > offset_ + get_allocated_height()) {
    scrollTo(top + kChipHeight - get_allocated_height());
  }
  // Needed even after scrollTo, which does not redraw when the offset stays the same, while the
  // focus ring has moved.
  queue_draw();
}

void ScheduleChipList::on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) {
  runGuarded([&] {
    // The press hit no chip, so there is nothing to paint.
    if (!dragged_) return;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kChipDragWidth, kChipHeight);
    paintChip(Cairo::Context::create(surface), *dragged_, 0, kChipDragWidth);
    cairo_surface_set_device_offset(surface->cobj(), -12, -kChipHeight / 2.0);
    gtk_drag_set_icon_surface(context->gobj(), surface->cobj());
  });
}

void ScheduleChipList::on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>&,
                                        Gtk::SelectionData& selection, guint, guint) {
  runGuarded([&] {
    // Leaves the selection unset when the press hit no chip.
    if (!dragged_ || *dragged_ >= entries_.size()) return;
    const std::string data =
        calendarDragData({CalendarDragItem::Kind::schedule, entries_[*dragged_].schedule.id});
    selection.set(selection.get_target(), 8, reinterpret_cast<const guint8*>(data.data()),
                  int(data.size()));
  });
}

namespace {

// A day without entries gets no chip list; null stands for that in the cell.
ScheduleChipList* chipsFor(const std::vector<ScheduleEntry>& entries,
                           const CalendarActions& actions) {
  if (entries.empty()) return nullptr;
  return Gtk::make_managed<ScheduleChipList>(entries, actions.openSchedule);
}

}  // namespace

// Delegates so that chipsFor runs once and the same list reaches both the base class, which takes
// it as content, and chips_.
CalendarDayCell::CalendarDayCell(CalendarDate day, const std::vector<ScheduleEntry>& entries,
                                 const CalendarActions& actions, bool outsideMonth,
                                 CalendarDate today)
    : CalendarDayCell(day, entries, actions, outsideMonth, today, chipsFor(entries, actions)) {}

// Keeps its own copy of the entries, which setEntries later compares with the new ones.
CalendarDayCell::CalendarDayCell(CalendarDate day, const std::vector<ScheduleEntry>& entries,
                                 const CalendarActions& actions, bool outsideMonth,
                                 CalendarDate today, ScheduleChipList* chips)
    : ScheduleDayCell(day, chips, actions.drop, outsideMonth, today),
      day_(day),
      entries_(entries),
      chips_(chips) {}

// Needs at least seven days in order, because the header takes its weekday names from the first
// seven. The cells start as null and are made by the first setEntries call.
CalendarDaysView::CalendarDaysView(std::vector<CalendarDate> days,
                                   std::optional<std::chrono::month> anchorMonth,
                                   std::string weekdaySkeleton, CalendarActions actions,
                                   CalendarDate today, const std::string& dateLocale)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      days_(std::move(days)),
      anchorMonth_(anchorMonth),
      actions_(std::move(actions)),
      today_(today),
      grid_(Gtk::make_managed<Gtk::Grid>()),
      cells_(days_.size(), nullptr) {
  auto* header = Gtk::make_managed<Gtk::Grid>();
  // Both the header and the grid have equal columns, which keeps the names above their days.
  header->set_column_homogeneous(true);
  for (int c = 0; c < 7; ++c) {
    auto* name = Gtk::make_managed<Gtk::Label>(
        formatCalendarDate(days_[size_t(c)], weekdaySkeleton, dateLocale));
    styleLabel(*name, {.size = 12, .weight = 600, .color = kSecondaryColor});
    name->set_halign(Gtk::ALIGN_CENTER);
    header->attach(*name, c, 0);
  }
  pack_start(*header, Gtk::PACK_SHRINK);
  grid_->set_column_homogeneous(true);
  grid_->set_row_homogeneous(true);
  pack_start(*grid_, Gtk::PACK_EXPAND_WIDGET);
}

void CalendarDaysView::placeCell(std::size_t index, std::vector<ScheduleEntry> entries) {
  const CalendarDate day = days_[index];
  // The old cell must leave the grid before the new one takes its place, and is deleted because
  // removal does not free it.
  if (CalendarDayCell* old = cells_[index]) {
    grid_->remove(*old);
    delete old;
  }
  // Without an anchor month, as in the week view, no day counts as outside.
  const bool outside = anchorMonth_ && day.month() != *anchorMonth_;
  auto* cell = Gtk::make_managed<CalendarDayCell>(day, entries, actions_, outside, today_);
  cell->set_hexpand(true);
  cell->set_vexpand(true);
  // Seven days to a row: index 9 goes to column 2 of row 1.
  grid_->attach(*cell, int(index % 7), int(index / 7));
  cell->show_all();
  cells_[index] = cell;
  ++cellsBuilt_;
}

// Groups the filtered entries by day, then replaces only the cells whose entries differ. A cell
// left alone keeps its widget, and with it the scroll offset and focus of its chips.
void CalendarDaysView::setEntries(const std::vector<ScheduleEntry>& entries,
                                  const ScheduleFilter& filter) {
  // The entries of each shown day, by one pass over the days of the list.
  std::vector<std::vector<const ScheduleEntry*>> perDay(days_.size());
  const auto first = std::chrono::sys_days(days_.front());
  for (auto& [day, dayEntries] : groupEntriesByDay(entries, &filter)) {
    // The distance in days from the first shown day is the cell's index, which holds only while
    // days_ has no gaps. A day eight days after the first belongs to index 8.
    const auto offset = (std::chrono::sys_days(day) - first).count();
    // Entries on days before or after the shown range are dropped.
    if (offset >= 0 && offset < static_cast<long>(days_.size())) {
      perDay[size_t(offset)] = std::move(dayEntries);
    }
  }
  const auto sameEntries = [](const std::vector<ScheduleEntry>& shown,
                              const std::vector<const ScheduleEntry*>& next) {
    if (shown.size() != next.size()) return false;
    // The order counts too: the same entries in another order rebuild the cell.
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (!(shown[i] == *next[i])) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < days_.size(); ++i) {
    // A null cell is built even for a day without entries, so the first call fills the whole grid.
    if (cells_[i] && sameEntries(cells_[i]->entries(), perDay[i])) continue;
    // Copied from the pointers, so that the cell does not depend on the caller's list.
    std::vector<ScheduleEntry> dayEntries;
    dayEntries.reserve(perDay[i].size());
    for (const auto* entry : perDay[i]) dayEntries.push_back(*entry);
    placeCell(i, std::move(dayEntries));
  }
}

// Null for a day that is not shown, and for all days before the first setEntries call.
CalendarDayCell* CalendarDaysView::cellOf(CalendarDate day) const {
  for (auto* cell : cells_) {
    if (cell && cell->day() == day) return cell;
  }
  return nullptr;
}

namespace {

std::vector<CalendarDate> monthDays(CalendarDate anchor) {
  const auto grid = monthGridDays(anchor);
  return {grid.begin(), grid.end()};
}

// Seven days in a row from the start of the anchor's week, as the header and the index arithmetic
// expect.
std::vector<CalendarDate> weekDays(CalendarDate anchor) {
  std::vector<CalendarDate> days;
  const CalendarDate monday = startOfWeek(anchor);
  for (int i = 0; i < 7; ++i) days.push_back(addDays(monday, i));
  return days;
}

}  // namespace

MonthGrid::MonthGrid(CalendarDate anchor, const std::vector<ScheduleEntry>& entries,
                     const ScheduleFilter& filter, CalendarActions actions, CalendarDate today,
                     const std::string& dateLocale)
    : CalendarDaysView(monthDays(anchor), anchor.month(), "E", std::move(actions), today,
                       dateLocale) {
  set_name("month-grid");
  // Called here because the base constructor leaves the cells empty.
  setEntries(entries, filter);
}

WeekColumns::WeekColumns(CalendarDate anchor, const std::vector<ScheduleEntry>& entries,
                         const ScheduleFilter& filter, CalendarActions actions, CalendarDate today,
                         const std::string& dateLocale)
    : CalendarDaysView(weekDays(anchor), std::nullopt, "EEEE", std::move(actions), today,
                       dateLocale) {
  set_name("week-columns");
  setEntries(entries, filter);
}

// Builds the list once from the given entries, in their order; there is no update, so changed
// entries need a new view.
ScheduleListView::ScheduleListView(const std::vector<ScheduleEntry>& entries,
                                   std::function<void(const std::string&)> open)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("schedule-list");
  if (entries.empty()) {
    pack_start(*Gtk::make_managed<EmptyStateView>("event", currentTexts().nothingScheduledYet(),
                                                  std::string()),
               Gtk::PACK_EXPAND_WIDGET);
    return;
  }
  // Reached only with entries.
  empty_ = false;
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  list->set_border_width(12);
  for (const auto& entry : entries) {
    list->pack_start(*Gtk::make_managed<ScheduleCard>(entry, open), Gtk::PACK_SHRINK);
  }
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Scrolls only vertically, so the cards take the view's width and long texts are cut with an
  // ellipsis.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*list);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
}

ReelDragPanel::ReelDragPanel(const std::vector<ReelRow>& reels,
                             std::function<void(const ReelRow&)> schedule)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      schedule_(std::move(schedule)),
      body_(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL)) {
  set_name("reel-drag-panel");
  set_size_request(240, -1);
  auto* header = Gtk::make_managed<Gtk::Label>(currentTexts().dragReelOntoDate());
  header->set_xalign(0);
  header->set_margin_start(12);
  header->set_margin_top(12);
  header->set_line_wrap(true);
  styleLabel(*header, {.size = 13, .weight = 600, .color = std::nullopt});
  pack_start(*header, Gtk::PACK_SHRINK);
  pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
  // Comes last because setReels fills body_ and hands schedule_ to each row.
  setReels(reels);
}

void ReelDragPanel::setReels(const std::vector<ReelRow>& reels) {
  // Equal reels keep the rows and the scroll position. shown_ is needed for the first call: an
  // empty list equals the initial reels_, and the empty state would otherwise not be built.
  if (shown_ && reels == reels_) return;
  shown_ = true;
  reels_ = reels;
  // The pointers go before the rows they refer to, which are deleted with the body's child.
  rows_.clear();
  for (Gtk::Widget* child : body_->get_children()) {
    body_->remove(*child);
    delete child;
  }
  if (reels.empty()) {
    body_->pack_start(*Gtk::make_managed<EmptyStateView>(
                          "smart_display", currentTexts().noReelsYet(), std::string()),
                      Gtk::PACK_EXPAND_WIDGET);
  } else {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    for (const auto& reel : reels) {
      auto* row = Gtk::make_managed<ReelDragRow>(reel, schedule_);
      rows_.push_back(row);
      list->pack_start(*row, Gtk::PACK_SHRINK);
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*list);
    body_->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  }
  // The new children are not visible until shown, and setReels may run long after the panel itself
  // was shown.
  body_->show_all();
}

}  // namespace tandrel
