/*
 * Stacks widgets over an overlay's main child and keeps that child insensitive from the first push
 * until the count of layers is back to zero.
 */
#include "app/ui/page_layers.h"

namespace tandrel {

PageLayers::PageLayers() { set_name("page-layers"); }

void PageLayers::push(Gtk::Widget& layer) {
  layer.set_halign(Gtk::ALIGN_FILL);
  layer.set_valign(Gtk::ALIGN_FILL);
  add_overlay(layer);
  ++count_;
  if (Gtk::Widget* content = get_child()) content->set_sensitive(false);
  layer.show_all();
}

void PageLayers::pop(Gtk::Widget& layer) {
  if (layer.get_parent() != this) return;
  Gtk::Container::remove(layer);
  // Removing only detaches the layer, so the delete frees it; the caller's reference dangles
  // afterwards.
  delete &layer;
  --count_;
  if (count_ == 0) {
    if (Gtk::Widget* content = get_child()) content->set_sensitive(true);
  }
}

PageLayers* PageLayers::nearest(Gtk::Widget& context) {
  for (Gtk::Widget* widget = &context; widget; widget = widget->get_parent()) {
    if (auto* layers = dynamic_cast<PageLayers*>(widget)) return layers;
  }
  return nullptr;
}

}  // namespace tandrel
