/*
 * Lays out, measures and paints a chip with helpers shared by the live widget and the drag
 * surface, so both look the same. chipLayout shapes the label, chipSize derives the outer size
 * from that layout, and paintChip places background, icon and text with the same paddings. No
 * layout is kept: each size request and each draw builds one from the context widget's current
 * fonts.
 */
#include "controls/ui/label_chip.h"

#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"

namespace tandrel {
namespace {

constexpr double kPadX = 10;
constexpr double kPadY = 6;
constexpr double kIcon = 16;
constexpr double kGap = 6;

// Measures the label without a limit first and sets a width only when it is too long. A 120 px
// label keeps its 120 px, while one of 260 px is wrapped within 200.
Glib::RefPtr<Pango::Layout> chipLayout(Gtk::Widget& context, const std::string& label) {
  auto layout = styledLayout(context, label, 13, 500);
  int natural = 0;
  int height = 0;
  layout->get_pixel_size(natural, height);
  if (natural > LabelChip::kMaxLabelWidth) {
    layout->set_width(LabelChip::kMaxLabelWidth * PANGO_SCALE);
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
    // Pango heeds the line limit below only while a width is set and ellipsizing is on.
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    layout->set_height(-2);  // at most two lines
  }
  return layout;
}

struct ChipSize {
  int width;
  int height;
};

// The taller of icon and text sets the height. A label of 100 by 17 gives 10 + 16 + 6 + 100 + 10 =
// 142 wide and 6 + 17 + 6 = 29 high; one 12 high gives 28, from the icon.
ChipSize chipSize(const Glib::RefPtr<Pango::Layout>& layout) {
  int textW = 0;
  int textH = 0;
  layout->get_pixel_size(textW, textH);
  return {static_cast<int>(std::ceil(kPadX + kIcon + kGap + textW + kPadX)),
          static_cast<int>(std::ceil(kPadY + std::max<double>(kIcon, textH) + kPadY))};
}

void paintChip(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& context,
               const Glib::RefPtr<Pango::Layout>& layout, const std::string& icon) {
  const auto size = chipSize(layout);
  // The theme has no primary container colour: the primary colour stands in.
  const auto& fill = kBrandAccent;
  cr->set_source_rgba(fill.r, fill.g, fill.b, fill.a);
  roundedRectPath(cr, 0, 0, size.width, size.height, 6);
  cr->fill();
  // The height between the paddings, in which icon and text are each centred. For text 34 high the
  // chip is 46 and inner is 34, so the icon starts at 6 + 9 = 15 and the text at 6.
  const double inner = size.height - 2 * kPadY;
  drawMaterialIcon(cr, context, icon, kIcon, kPadX, kPadY + (inner - kIcon) / 2, kWhite);
  int textW = 0;
  int textH = 0;
  layout->get_pixel_size(textW, textH);
  cr->set_source_rgba(1, 1, 1, 1);
  cr->move_to(kPadX + kIcon + kGap, kPadY + (inner - textH) / 2);
  layout->show_in_cairo_context(cr);
}

}  // namespace

LabelChip::LabelChip(std::string label, std::string icon)
    : label_(std::move(label)), icon_(std::move(icon)) {
  get_style_context()->add_class("label-chip");
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
}

Glib::RefPtr<Pango::Layout> LabelChip::labelLayout() { return chipLayout(*this, label_); }

Cairo::RefPtr<Cairo::ImageSurface> LabelChip::renderSurface(Gtk::Widget& context,
                                                            const std::string& label,
                                                            const std::string& icon) {
  auto layout = chipLayout(context, label);
  const auto size = chipSize(layout);
  const int scale = std::max(1, context.get_scale_factor());
  auto surface =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size.width * scale, size.height * scale);
  // Lets paintChip go on drawing in logical pixels: at scale 2 a chip of 142 by 29 fills a surface
  // of 284 by 58.
  cairo_surface_set_device_scale(surface->cobj(), scale, scale);
  auto cr = Cairo::Context::create(surface);
  paintChip(cr, context, layout, icon);
  surface->flush();
  return surface;
}

bool LabelChip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintChip(cr, *this, chipLayout(*this, label_), icon_);
  return true;
}

void LabelChip::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // The layout helper takes a non-const widget, hence the cast. Minimum equals natural, so the
  // chip does not offer to shrink below its label.
  auto& self = const_cast<LabelChip&>(*this);
  minimum = natural = chipSize(chipLayout(self, label_)).width;
}

void LabelChip::get_preferred_height_vfunc(int& minimum, int& natural) const {
  auto& self = const_cast<LabelChip&>(*this);
  minimum = natural = chipSize(chipLayout(self, label_)).height;
}

void LabelChip::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  // A new style can bring another font and so another text size, which a redraw alone would not
  // pick up.
  queue_resize();
}

}  // namespace tandrel
