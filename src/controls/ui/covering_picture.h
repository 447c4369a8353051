#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

namespace tandrel {

// A picture that covers the widget's box at any size: scaled to fill it,
// centred, the excess cut at the box's edges. It never asks for more room
// than its size request, so a large or portrait picture cannot push its
// neighbours aside or draw over them.
class CoveringPicture : public Gtk::DrawingArea {
 public:
  explicit CoveringPicture(Glib::RefPtr<Gdk::Pixbuf> picture);
  void setPicture(Glib::RefPtr<Gdk::Pixbuf> picture);
  const Glib::RefPtr<Gdk::Pixbuf>& picture() const { return picture_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Glib::RefPtr<Gdk::Pixbuf> picture_;
};

}  // namespace tandrel
