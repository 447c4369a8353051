#pragma once

namespace tandrel {

// A row that comes and goes with its item's state: shown now with its
// children, then shown or hidden only through showInPlace, never by a
// show_all of its parent.
template <class W>
W* keptForState(W* widget) {
  widget->show_all();
  widget->set_no_show_all(true);
  return widget;
}

// Shows or hides the widget, touching it only when that changes.
template <class W>
void showInPlace(W* widget, bool shown) {
  if (widget->get_visible() != shown) widget->set_visible(shown);
}

}  // namespace tandrel
