/*
 * Assembles a status column once, in the constructor, out of managed widgets; only the progress
 * bar is remembered, so that callers can reach it later.
 */
#include "app/ui/status_strip.h"

#include <gtkmm/label.h>

#include "controls/ui/linear_progress.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"

namespace tandrel {

StatusStrip::StatusStrip(const std::string& icon, Rgba color, const std::string& message,
                         std::optional<double> progress, Gtk::Widget* action)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  set_hexpand(true);
  get_style_context()->add_class("status-strip");

  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  row->pack_start(*Gtk::manage(new MaterialIcon(icon, 15, color)), Gtk::PACK_SHRINK);
  auto* label = Gtk::manage(new Gtk::Label(message));
  styleLabel(*label, {.size = 12, .weight = 600, .color = color});
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_single_line_mode(true);
  label->set_xalign(0);
  row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*row, Gtk::PACK_SHRINK);

  // An action wins over the progress: the value is then ignored and progress_ stays null, so
  // callers of progressBar() must allow for that.
  if (action) {
    pack_start(*action, Gtk::PACK_SHRINK);
  } else {
    progress_ = Gtk::manage(new LinearProgress(color, progress));
    pack_start(*progress_, Gtk::PACK_SHRINK);
  }
}

}  // namespace tandrel
