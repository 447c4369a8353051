/*
 * Paints a platform chip at any point of a Cairo context, and wraps the same painting in a
 * fixed-size widget that centres it in its allocation. Because the painter is a free function, a
 * larger drawing can place many chips without creating widgets for them. The widget only stores
 * the spec and the active flag.
 */
#include "app/ui/platform_chip.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

#include "app/illustration_geometry.h"
#include "app/ui/stage_illustration.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"

namespace tandrel {
namespace {

Glib::RefPtr<Pango::Layout> chipText(Gtk::Widget& widget, const std::string& text, double size,
                                     int weight) {
  auto layout = styledLayout(widget, text, size, weight);
  // Ellipsizing takes effect only once the layout has a width, so the disc letter, which sets
  // none, is never shortened.
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  return layout;
}

}  // namespace

void drawPlatformChip(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, double cx,
                      double cy, const PlatformChipSpec& chip, bool active) {
  const double left = cx - kPlatformChipWidth / 2;
  const double top = cy - kPlatformChipHeight / 2;
  cr->save();
  roundedRectPath(cr, left + 0.5, top + 0.5, kPlatformChipWidth - 1, kPlatformChipHeight - 1, 20);
  setSource(cr, illustration::kChipFill);
  cr->fill_preserve();
  setSource(cr, active ? chip.color : kWhite.withOpacity(0.08));
  cr->set_line_width(active ? 1.5 : 1);
  cr->stroke();

  // The disc's centre is a padding of 6 plus its radius of 10 from the chip's left edge.
  const double discX = left + 6 + 10;
  cr->arc(discX, cy, 10, 0, 2 * G_PI);
  setSource(cr, chip.color);
  cr->fill();
  const Rgba ink{0, 0, 0, 0.87};
  if (!chip.icon.empty()) {
    drawMaterialIcon(cr, widget, chip.icon, 13, discX - 6.5, cy - 6.5, ink);
  } else {
    auto letter = chipText(widget, chip.letter, 12, 900);
    int w = 0;
    int h = 0;
    letter->get_pixel_size(w, h);
    setSource(cr, ink);
    cr->move_to(discX - w / 2.0, cy - h / 2.0);
    letter->show_in_cairo_context(cr);
  }

  auto label = chipText(widget, chip.label, 11.5, 600);
  const double labelLeft = discX + 10 + 6;
  // The label starts 32 from the left edge (6 + 20 + 6) and stops 8 before the right one, which
  // leaves 104 - 8 - 32 = 64 pixels, given in Pango units.
  label->set_width(static_cast<int>((left + kPlatformChipWidth - 8 - labelLeft) * PANGO_SCALE));
  int w = 0;
  int h = 0;
  label->get_pixel_size(w, h);
  setSource(cr, kWhite);
  cr->move_to(labelLeft, cy - h / 2.0);
  label->show_in_cairo_context(cr);
  cr->restore();
}

PlatformChip::PlatformChip(PlatformChipSpec chip, bool active)
    : chip_(std::move(chip)), active_(active) {
  set_size_request(static_cast<int>(kPlatformChipWidth), static_cast<int>(kPlatformChipHeight));
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
}

void PlatformChip::setActive(bool active) {
  // An unchanged state needs no repaint.
  if (active == active_) return;
  active_ = active;
  queue_draw();
}

bool PlatformChip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  drawPlatformChip(cr, *this, get_allocated_width() / 2.0, get_allocated_height() / 2.0, chip_,
                   active_);
  return true;
}

}  // namespace tandrel
