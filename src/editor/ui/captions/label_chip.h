#pragma once

#include <cairomm/refptr.h>
#include <gtkmm/drawingarea.h>

#include <string>

namespace Cairo {
class Context;
class ImageSurface;
}  // namespace Cairo

namespace tandrel {

// A small floating chip: an icon (16 px), a gap of 6 and a label of at most
// two lines of 200 px (ellipsised) on a rounded box of the primary colour,
// 10 px in at the sides and 6 at top and bottom. The picture that follows
// the pointer while a library item is dragged.
class LabelChip : public Gtk::DrawingArea {
 public:
  LabelChip(std::string label, std::string icon);

  // The chip drawn on a transparent surface of its size, laid out with the
  // fonts of the widget given.
  static Cairo::RefPtr<Cairo::ImageSurface> toSurface(Gtk::Widget& fontsOf,
                                                      const std::string& label,
                                                      const std::string& icon);

  const std::string& label() const { return label_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  std::string label_;
  std::string icon_;
};

}  // namespace tandrel
