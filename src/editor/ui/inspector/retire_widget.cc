/*
 * Hides a widget at once and deletes it on a later idle, provided the weak reference still finds
 * it; null is ignored.
 */
#include "editor/ui/inspector/retire_widget.h"

#include <glibmm/main.h>
#include <gtkmm/widget.h>

#include "controls/ui/weak_widget.h"

namespace tandrel {

void retireWidget(Gtk::Widget* widget) {
  if (widget == nullptr) return;
  widget->hide();
  const WeakWidget weak(*widget);
  Glib::signal_idle().connect_once([weak] {
    if (Gtk::Widget* gone = weak.get()) delete gone;
  });
}

}  // namespace tandrel
