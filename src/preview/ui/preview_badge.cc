/*
 * Wraps a styled, ellipsized one-line label in an event box, whose text setText() replaces.
 */
#include "preview/ui/preview_badge.h"

#include <gtkmm/label.h>

namespace tandrel {

PreviewBadge::PreviewBadge(const std::string& text) {
  get_style_context()->add_class("preview-badge");
  set_visible_window(true);
  // Managed: the badge owns the label once it is added, so label_ needs no delete.
  label_ = Gtk::make_managed<Gtk::Label>(text);
  label_->set_ellipsize(Pango::ELLIPSIZE_END);
  label_->set_single_line_mode(true);
  label_->set_margin_start(8);
  label_->set_margin_end(8);
  label_->set_margin_top(3);
  label_->set_margin_bottom(3);
  add(*label_);
  // Shows the label alone; the badge itself is left to its user to show.
  label_->show();
}

void PreviewBadge::setText(const std::string& text) { label_->set_text(text); }

}  // namespace tandrel
