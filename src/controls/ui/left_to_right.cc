/*
 * Walks the widget tree depth first, using forall because it also reaches a container's internal
 * children.
 */
#include "controls/ui/left_to_right.h"

#include <gtkmm/container.h>

namespace tandrel {

void keepLeftToRight(Gtk::Widget& widget) {
  widget.set_direction(Gtk::TEXT_DIR_LTR);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    container->forall([](Gtk::Widget& child) { keepLeftToRight(child); });
  }
}

}  // namespace tandrel
