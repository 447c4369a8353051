/*
 * Holds a widget pointer that a GObject weak reference sets to null when the widget is disposed;
 * copies share one Slot, so they all see it.
 */
#include "controls/ui/weak_widget.h"

#include <gtkmm/widget.h>

namespace tandrel {

struct WeakWidget::Slot {
  explicit Slot(Gtk::Widget& widget) : widget(&widget), object(G_OBJECT(widget.gobj())) {
    g_object_weak_ref(object, &Slot::forget, this);
  }
  ~Slot() {
    // A weak reference that has fired is already gone from the object, so only a live one is
    // removed.
    if (widget) g_object_weak_unref(object, &Slot::forget, this);
  }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  static void forget(gpointer data, GObject*) {
    auto* slot = static_cast<Slot*>(data);
    slot->widget = nullptr;
  }

  Gtk::Widget* widget;
  GObject* object;
};

WeakWidget::WeakWidget(Gtk::Widget& widget) : slot_(std::make_shared<Slot>(widget)) {}

Gtk::Widget* WeakWidget::get() const { return slot_->widget; }

bool WeakWidget::mounted() const {
  auto* widget = slot_->widget;
  if (!widget || gtk_widget_in_destruction(widget->gobj())) return false;
  return gtk_widget_is_toplevel(gtk_widget_get_toplevel(widget->gobj()));
}

}  // namespace tandrel
