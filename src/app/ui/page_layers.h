#pragma once

#include <gtkmm/overlay.h>

namespace tandrel {

// Full-window layers over the shell's content (the sign-in screen): a
// layer covers the rail and the page, which take no input while it shows;
// the location does not change.
class PageLayers : public Gtk::Overlay {
 public:
  PageLayers();

  // Shows the layer (managed) on top of the others.
  void push(Gtk::Widget& layer);
  // Removes and destroys the layer.
  void pop(Gtk::Widget& layer);
  bool empty() const { return count_ == 0; }

  // The layers around the widget, or null.
  static PageLayers* nearest(Gtk::Widget& context);

 private:
  int count_ = 0;
};

}  // namespace tandrel
