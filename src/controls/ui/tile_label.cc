/*
 * Builds a wrapping label: words longer than a line break between characters, and the natural
 * width capped at one character leaves the width to the tile.
 */
#include "controls/ui/tile_label.h"

#include <gtkmm/label.h>

namespace tandrel {

Gtk::Label* makeTileLabel(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_lines(2);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_max_width_chars(1);
  return label;
}

}  // namespace tandrel
