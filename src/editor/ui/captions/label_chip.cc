/*
 * Draws a chip of icon and label, either as a widget or onto an image surface of its own. Both
 * ways build a Pango layout, measure it with chipSize and paint it with paintChip, so the widget's
 * requested size and the picture agree.
 */
#include "editor/ui/captions/label_chip.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"

namespace tandrel {

namespace {

constexpr double kIconSize = 16;
constexpr double kGap = 6;
constexpr double kLabelWidth = 200;
constexpr double kPadX = 10;
constexpr double kPadY = 6;
constexpr double kRadius = 6;

// The label's layout: two lines of at most 200 px, the rest ellipsised.
Glib::RefPtr<Pango::Layout> labelLayout(Gtk::Widget& widget, const std::string& label) {
  auto layout = widget.create_pango_layout(label);
  // Pango measures in units of 1/1024 px, so 200 px become 204800.
  layout->set_width(int(kLabelWidth * PANGO_SCALE));
  // A negative height counts lines instead of units: at most two for each paragraph. It takes
  // effect only together with the ellipsize mode set below.
  layout->set_height(-2);
  layout->set_wrap(Pango::WRAP_WORD_CHAR);
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  return layout;
}

struct ChipSize {
  double width = 0;
  double height = 0;
};

// The box grows with the label but is never lower than the icon needs. A label of 80 by 17 px
// gives 10 * 2 + 16 + 6 + 80 = 122 wide and 6 * 2 + 17 = 29 high; one only 14 px high gives 28.
ChipSize chipSize(const Glib::RefPtr<Pango::Layout>& layout) {
  int w = 0;
  int h = 0;
  layout->get_pixel_size(w, h);
  return {kPadX * 2 + kIconSize + kGap + w, kPadY * 2 + std::max<double>(kIconSize, h)};
}

void paintChip(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
               const Glib::RefPtr<Pango::Layout>& layout, const std::string& icon) {
  const ChipSize size = chipSize(layout);
  roundedRectPath(cr, 0, 0, size.width, size.height, kRadius);
  cr->set_source_rgba(kBrandAccent.r, kBrandAccent.g, kBrandAccent.b, 1);
  cr->fill();
  // Icon and label are each centred on the height: in a chip 46 high with a label of 34, the icon
  // starts at 15 and the label at 6.
  drawMaterialIcon(cr, widget, icon, kIconSize, kPadX, (size.height - kIconSize) / 2, kWhite);
  int w = 0;
  int h = 0;
  layout->get_pixel_size(w, h);
  cr->set_source_rgba(1, 1, 1, 1);
  cr->move_to(kPadX + kIconSize + kGap, (size.height - h) / 2);
  layout->show_in_cairo_context(cr);
}

}  // namespace

LabelChip::LabelChip(std::string label, std::string icon)
    : label_(std::move(label)), icon_(std::move(icon)) {}

Cairo::RefPtr<Cairo::ImageSurface> LabelChip::toSurface(Gtk::Widget& fontsOf,
                                                        const std::string& label,
                                                        const std::string& icon) {
  const auto layout = labelLayout(fontsOf, label);
  const ChipSize size = chipSize(layout);
  // Rounded up because a plain int conversion would cut off a fractional edge. A new ARGB surface
  // starts transparent, which leaves the corners outside the rounded box clear.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, int(std::ceil(size.width)),
                                             int(std::ceil(size.height)));
  auto cr = Cairo::Context::create(surface);
  paintChip(cr, fontsOf, layout, icon);
  surface->flush();
  return surface;
}

bool LabelChip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintChip(cr, *this, labelLayout(*this, label_), icon_);
  return true;
}

// Minimum and natural width are the same, so the chip does not ask to be squeezed. The const_cast
// is needed because creating a Pango layout takes a non-const widget.
void LabelChip::get_preferred_width_vfunc(int& minimum, int& natural) const {
  auto& self = const_cast<LabelChip&>(*this);
  minimum = natural = int(std::ceil(chipSize(labelLayout(self, label_)).width));
}

void LabelChip::get_preferred_height_vfunc(int& minimum, int& natural) const {
  auto& self = const_cast<LabelChip&>(*this);
  minimum = natural = int(std::ceil(chipSize(labelLayout(self, label_)).height));
}

}  // namespace tandrel
