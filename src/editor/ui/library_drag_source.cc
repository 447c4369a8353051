/*
 * Starts library item drags from a widget and lets drop sites read the dragged item back without
 * serializing it. A press records its position, and the first movement past the threshold asks for
 * an item and hands the drag to GTK with a target that only names the kind of data. The item stays
 * in the source object, which hangs on the widget under a fixed key. A drop site goes the other
 * way, from the drag context to the source widget to that object. Drag end clears the item.
 */
#include "editor/ui/library_drag_source.h"

#include <cairomm/surface.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>

#include "controls/ui/gesture_events.h"
#include "controls/ui/label_chip.h"
#include "core/main_loop.h"

namespace tandrel {

namespace {

// Where a widget keeps its drag source.
constexpr const char* kSourceKey = "tandrel-library-drag-source";

// Atom names come back as new strings, so each is freed before the result is acted on, also on the
// early return.
bool listsLibraryItems(GdkDragContext* context) {
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
    const bool ours = g_strcmp0(name, kLibraryItemTarget) == 0;
    g_free(name);
    if (ours) return true;
  }
  return false;
}

}  // namespace

Gtk::TargetEntry libraryItemTargetEntry() {
  return Gtk::TargetEntry(kLibraryItemTarget, Gtk::TARGET_SAME_APP, 0);
}

std::optional<LibraryDropItem> libraryItemOf(const Glib::RefPtr<Gdk::DragContext>& context) {
  if (!context || !listsLibraryItems(context->gobj())) return std::nullopt;
  // Set only while the drag stays inside this process.
  GtkWidget* source = gtk_drag_get_source_widget(context->gobj());
  if (!source) return std::nullopt;
  const auto* drag =
      static_cast<const LibraryDragSource*>(g_object_get_data(G_OBJECT(source), kSourceKey));
  if (!drag) return std::nullopt;
  // Returns a copy, so the drop site's item outlives the reset at drag end.
  return drag->dragging();
}

LibraryDragSource& LibraryDragSource::attach(Gtk::Widget& widget, ItemOf itemOf, IconOf iconOf) {
  auto* source = new LibraryDragSource(widget, std::move(itemOf), std::move(iconOf));
  // Setting the key again runs the destroy function of the value it held, which is how a second
  // attach deletes the first source.
  g_object_set_data_full(G_OBJECT(widget.gobj()), kSourceKey, source,
                         [](gpointer data) { delete static_cast<LibraryDragSource*>(data); });
  return *source;
}

LibraryDragSource::LibraryDragSource(Gtk::Widget& widget, ItemOf itemOf, IconOf iconOf)
    : widget_(widget), itemOf_(std::move(itemOf)), iconOf_(std::move(iconOf)) {
  widget_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  gesture_ = Gtk::GestureDrag::create(widget_);
  gesture_->set_button(GDK_BUTTON_PRIMARY);
  gesture_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  gesture_->signal_drag_begin().connect([this](double x, double y) {
    pressX_ = x;
    pressY_ = y;
    tried_ = false;
  });
  gesture_->signal_drag_update().connect(
      [this](double dx, double dy) { runGuarded([&] { onUpdate(dx, dy); }); });
  dragBegin_ =
      widget_.signal_drag_begin().connect([this](const Glib::RefPtr<Gdk::DragContext>& context) {
        runGuarded([&] {
          LibraryDragIcon icon = iconOf_ ? iconOf_() : LibraryDragIcon{};
          Cairo::RefPtr<Cairo::ImageSurface> picture =
              icon.picture ? icon.picture
                           : LabelChip::renderSurface(widget_, icon.label, icon.icon);
          // The pointer holds the picture by its middle.
          cairo_surface_set_device_offset(picture->cobj(), -picture->get_width() / 2.0,
                                          -picture->get_height() / 2.0);
          gtk_drag_set_icon_surface(context->gobj(), picture->cobj());
        });
      });
  dragEnd_ = widget_.signal_drag_end().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&) { dragging_.reset(); });
}

// The widget can outlive this source after a second attach, and both handlers capture this.
LibraryDragSource::~LibraryDragSource() {
  dragBegin_.disconnect();
  dragEnd_.disconnect();
}

void LibraryDragSource::onUpdate(double dx, double dy) {
  // The distance is the straight line from the press: with a threshold of 8, a move of 6 by 6
  // counts as about 8.5 and starts the drag. tried_ allows one attempt per press, so itemOf isn't
  // asked again on every motion after it gave none.
  if (tried_ || std::hypot(dx, dy) < dragThreshold(widget_)) return;
  tried_ = true;
  auto item = itemOf_ ? itemOf_() : std::nullopt;
  if (!item) return;
  const GdkEvent* event = gesture_->get_last_event(gesture_->get_current_sequence());
  // Stored before the drag begins because GTK emits drag-begin inside the call below.
  dragging_ = std::move(item);
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(targets, gdk_atom_intern_static_string(kLibraryItemTarget),
                      GTK_TARGET_SAME_APP, 0);
  GdkDragContext* context =
      gtk_drag_begin_with_coordinates(widget_.gobj(), targets, GDK_ACTION_COPY, GDK_BUTTON_PRIMARY,
                                      const_cast<GdkEvent*>(event), int(pressX_), int(pressY_));
  gtk_target_list_unref(targets);
  // No context means no drag started, so no drag end would clear the item.
  if (!context) dragging_.reset();
}

}  // namespace tandrel
