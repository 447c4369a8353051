#pragma once

#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include <string>

namespace tandrel {

// The chip that follows the pointer while a library item is dragged: the
// icon (16), a gap of 6 and the label (at most 200 wide and two lines, then
// an ellipsis) on a rounded (6) background of the primary colour, with 10
// left and right and 6 above and below. Outside the rounded background the
// chip is transparent, so it can float over anything.
class LabelChip : public Gtk::DrawingArea {
 public:
  static constexpr int kMaxLabelWidth = 200;

  LabelChip(std::string label, std::string icon);

  // The chip drawn on a transparent surface of its own size (device scale
  // of the context widget), for a drag icon. context gives the fonts.
  static Cairo::RefPtr<Cairo::ImageSurface> renderSurface(Gtk::Widget& context,
                                                          const std::string& label,
                                                          const std::string& icon);

  // The label as the chip lays it out.
  Glib::RefPtr<Pango::Layout> labelLayout();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_style_updated() override;

 private:
  std::string label_;
  std::string icon_;
};

}  // namespace tandrel
