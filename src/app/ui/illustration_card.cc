/*
 * Paints a faint rounded panel first, then lets the event box draw the child on top of it.
 */
#include "app/ui/illustration_card.h"

#include "controls/ui/rounded_rect.h"

namespace tandrel {

IllustrationCard::IllustrationCard(Gtk::Widget& child) {
  set_name("illustration-card");
  set_app_paintable(true);
  set_visible_window(false);
  child.set_margin_top(12);
  child.set_margin_bottom(12);
  child.set_hexpand(true);
  add(child);
}

bool IllustrationCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The half-pixel inset puts the 1 px outline on whole pixels: its left edge covers x from 0 to
  // 1.
  roundedRectPath(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 24);
  cr->set_source_rgba(1, 1, 1, 0.04);
  cr->fill_preserve();
  cr->set_source_rgba(1, 1, 1, 0.07);
  cr->set_line_width(1);
  cr->stroke();
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace tandrel
