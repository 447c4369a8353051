/*
 * Builds a rail button once and then updates it in place. The label's size comes from its text and
 * its weight from the selection, so setLabel() and setSelected() both end in styleText(), which
 * applies the two together.
 */
#include "app/ui/rail_item.h"

#include <gtkmm.h>

#include <algorithm>

#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"

namespace tandrel {

RailItem::RailItem(const std::string& name, const std::string& icon)
    : icon_(Gtk::make_managed<MaterialIcon>(icon, 22)) {
  set_name(name);
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("rail-item");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  icon_->set_halign(Gtk::ALIGN_CENTER);
  icon_->setOutlined(true);
  overlay->add(*icon_);
  badge_.get_style_context()->add_class("rail-badge");
  badge_.set_halign(Gtk::ALIGN_END);
  badge_.set_valign(Gtk::ALIGN_START);
  // Keeps a show_all() on a parent from revealing the empty badge; setBadge() alone controls its
  // visibility.
  badge_.set_no_show_all(true);
  overlay->add_overlay(badge_);
  column->pack_start(*overlay, Gtk::PACK_SHRINK);
  label_.set_single_line_mode(true);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.set_justify(Gtk::JUSTIFY_CENTER);
  column->pack_start(label_, Gtk::PACK_SHRINK);
  add(*column);
  // On the button's own input window: its get_window() is the parent's.
  signal_realize().connect(
      [this] { get_event_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer")); });
}

void RailItem::setLabel(const std::string& label) {
  if (label == text_) return;
  text_ = label;
  label_.set_text(label);
  set_tooltip_text(label);
  // Measured in the bold form, so selecting the entry never changes its size.
  auto layout = create_pango_layout(label);
  Pango::FontDescription font;
  font.set_absolute_size(kLabelSize * PANGO_SCALE);
  font.set_weight(Pango::WEIGHT_BOLD);
  layout->set_font_description(font);
  int width = 0;
  int height = 0;
  layout->get_pixel_size(width, height);
  // Shrinks in proportion to the overflow, down to the smallest size. A bold width of 88 gives 11
  // * 66 / 88 = 8.25; a width of 110 would give 6.6, so 8 is used and the label's ellipsis takes
  // up the rest.
  labelSize_ = width > kLabelWidth
                   ? std::max(kSmallestLabelSize, kLabelSize * kLabelWidth / double(width))
                   : kLabelSize;
  styleText();
}

void RailItem::setSelected(bool selected) {
  // Skips the work only if the icon agrees as well: a selected entry must not be outlined, an
  // unselected one must be.
  if (selected == selected_ && icon_->outlined() != selected) return;
  selected_ = selected;
  auto style = get_style_context();
  if (selected) {
    style->add_class("selected");
  } else {
    style->remove_class("selected");
  }
  icon_->setOutlined(!selected);
  styleText();
}

// A count of zero or below clears the text and hides the badge.
void RailItem::setBadge(int count) {
  badge_.set_name("rail-badge");
  badge_.set_text(count > 0 ? std::to_string(count) : std::string());
  badge_.set_visible(count > 0);
}

void RailItem::styleText() {
  styleLabel(label_, {.size = labelSize_, .weight = selected_ ? 700 : 500});
}

}  // namespace tandrel
