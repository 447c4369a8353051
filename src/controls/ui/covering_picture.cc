/*
 * Paints a picture so that it fills the widget, keeping its proportions and cropping what sticks
 * out.
 */
#include "controls/ui/covering_picture.h"

#include <gdkmm/general.h>

#include <algorithm>

namespace tandrel {

CoveringPicture::CoveringPicture(Glib::RefPtr<Gdk::Pixbuf> picture)
    : picture_(std::move(picture)) {}

void CoveringPicture::setPicture(Glib::RefPtr<Gdk::Pixbuf> picture) {
  picture_ = std::move(picture);
  queue_draw();
}

bool CoveringPicture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  if (!picture_ || width <= 0 || height <= 0) return false;
  // The larger ratio leaves no side uncovered. A 400x400 picture in a 200x100 box gets max(0.5,
  // 0.25) = 0.5, is drawn 200x200 and starts at y = -50.
  const double scale = std::max(width / picture_->get_width(), height / picture_->get_height());
  const double drawnWidth = picture_->get_width() * scale;
  const double drawnHeight = picture_->get_height() * scale;
  cr->save();
  cr->rectangle(0, 0, width, height);
  cr->clip();
  // Moved before scaling, so the offset counts in widget units.
  cr->translate((width - drawnWidth) / 2, (height - drawnHeight) / 2);
  cr->scale(scale, scale);
  Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
  cr->paint();
  cr->restore();
  return true;
}

}  // namespace tandrel
