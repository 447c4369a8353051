/*
 * Builds a growing text field from a text view in a scroller, with the hint laid over it as a
 * label. The buffer's changed signal drives the rest: it shows or hides the hint and then reports
 * the text. Since setText writes to the same buffer, changes made by the program are reported like
 * typing.
 */
#include "controls/ui/multi_line_field.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

namespace tandrel {

MultiLineField::MultiLineField(const std::string& hint, int maxLines)
    : scroller_(Gtk::make_managed<Gtk::ScrolledWindow>()),
      view_(Gtk::make_managed<Gtk::TextView>()),
      hint_(Gtk::make_managed<Gtk::Label>(hint)) {
  view_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view_->set_accepts_tab(false);
  view_->set_left_margin(8);
  view_->set_right_margin(8);
  view_->set_top_margin(6);
  view_->set_bottom_margin(6);
  scroller_->set_shadow_type(Gtk::SHADOW_IN);
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_->add(*view_);
  // One line at first, up to maxLines as the text grows.
  const int lineHeight = view_->create_pango_layout("Ag")->get_pixel_logical_extents().get_height();
  scroller_->set_min_content_height(lineHeight + 12);
  scroller_->set_max_content_height(maxLines * lineHeight + 12);
  scroller_->set_propagate_natural_height(true);
  add(*scroller_);

  hint_->set_xalign(0);
  hint_->set_valign(Gtk::ALIGN_START);
  hint_->set_halign(Gtk::ALIGN_START);
  hint_->set_margin_start(10);
  hint_->set_margin_top(7);
  hint_->set_ellipsize(Pango::ELLIPSIZE_END);
  hint_->get_style_context()->add_class("dim-label");
  add_overlay(*hint_);
  // Lets clicks on the hint reach the text view beneath it.
  set_overlay_pass_through(*hint_, true);
  // Without this, a show_all on a parent would bring the hint back over existing text.
  hint_->set_no_show_all(true);
  hint_->show();

  view_->get_buffer()->signal_changed().connect([this] {
    const std::string now = text();
    hint_->set_visible(now.empty());
    if (onChanged_) onChanged_(now);
  });
}

std::string MultiLineField::text() const { return view_->get_buffer()->get_text(); }

void MultiLineField::setText(const std::string& text) { view_->get_buffer()->set_text(text); }

void MultiLineField::setOnChanged(std::function<void(const std::string&)> onChanged) {
  onChanged_ = std::move(onChanged);
}

}  // namespace tandrel
