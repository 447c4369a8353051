/*
 * Paints a square tile from a name: setName reduces the name to an initial and a palette colour
 * and queues a redraw, and on_draw works from those two stored fields alone.
 */
#include "app/ui/project_avatar.h"

#include <cairomm/context.h>
#include <pangomm/layout.h>

#include <array>

#include "app/avatar_text.h"
#include "controls/ui/rounded_rect.h"

namespace tandrel {
namespace {

constexpr int kAvatarSize = 36;
constexpr std::array<Rgba, 3> kAvatarPalette{rgbHex(0xFF4D6D), rgbHex(0xFFB020), rgbHex(0x3DA5F4)};

}  // namespace

ProjectAvatar::ProjectAvatar(const std::string& name) {
  set_size_request(kAvatarSize, kAvatarSize);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  setName(name);
}

void ProjectAvatar::setName(const std::string& name) {
  initial_ = avatarInitial(name);
  // The index is computed against the palette's own length, so a colour can be added to the array
  // without a change here.
  color_ = kAvatarPalette[avatarPaletteIndex(name, kAvatarPalette.size())];
  queue_draw();
}

bool ProjectAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double size = kAvatarSize;
  const double dark = 0.65;  // mixed 35 % towards black
  auto gradient = Cairo::LinearGradient::create(0, 0, size, size);
  gradient->add_color_stop_rgba(0, color_.r, color_.g, color_.b, 1);
  gradient->add_color_stop_rgba(1, color_.r * dark, color_.g * dark, color_.b * dark, 1);
  roundedRectPath(cr, 0, 0, size, size, 10);
  cr->set_source(gradient);
  cr->fill();

  auto layout = create_pango_layout(initial_);
  Pango::FontDescription font;
  // Pango takes absolute sizes multiplied by PANGO_SCALE; this is 16 units, independent of the
  // screen's font resolution.
  font.set_absolute_size(16 * PANGO_SCALE);
  font.set_weight(static_cast<Pango::Weight>(800));
  layout->set_font_description(font);
  int width = 0;
  int height = 0;
  layout->get_pixel_size(width, height);
  cr->set_source_rgb(1, 1, 1);
  // Centres the text by its measured size: a layout of 10 × 20 starts at 13, 8.
  cr->move_to((size - width) / 2, (size - height) / 2);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace tandrel
