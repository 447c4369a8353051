#include "app/ui/source_card.h"

#include <gdkmm/cursor.h>
#include <gdkmm/window.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "controls/ui/material_icon.h"

namespace tandrel {

SourceCard::SourceCard(const std::string& icon, const std::string& title,
                       const std::string& description, std::function<void()> action, bool primary)
    : action_(std::move(action)), primary_(primary) {
  set_name("source-card");
  auto style = get_style_context();
  style->add_class("source-card");
  if (primary_) style->add_class("primary");
  set_visible_window(true);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
             Gdk::BUTTON_RELEASE_MASK);
  set_size_request(-1, 168);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* square = Gtk::make_managed<Gtk::Box>();
  square->get_style_context()->add_class("source-card-icon");
  square->set_size_request(44, 44);
  square->set_halign(Gtk::ALIGN_START);
  auto* glyph = Gtk::make_managed<MaterialIcon>(icon, 22);
  glyph->set_halign(Gtk::ALIGN_CENTER);
  glyph->set_valign(Gtk::ALIGN_CENTER);
  square->set_center_widget(*glyph);
  column->pack_start(*square, Gtk::PACK_SHRINK);
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->set_name("source-card-title");
  heading->get_style_context()->add_class("source-card-title");
  heading->set_xalign(0);
  heading->set_margin_top(28);
  column->pack_start(*heading, Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Label>(description);
  text->get_style_context()->add_class("body-small");
  text->set_xalign(0);
  text->set_margin_top(4);
  text->set_line_wrap(true);
  text->set_lines(2);
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  text->set_max_width_chars(1);
  column->pack_start(*text, Gtk::PACK_SHRINK);
  add(*column);
}

void SourceCard::setHovered(bool hovered) {
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  if (hovered_) {
    get_style_context()->add_class("hovered");
  } else {
    get_style_context()->remove_class("hovered");
  }
}

void SourceCard::activate() {
  if (action_) action_();
}

bool SourceCard::on_enter_notify_event(GdkEventCrossing* event) {
  if (event->detail != GDK_NOTIFY_INFERIOR) setHovered(true);
  return false;
}

bool SourceCard::on_leave_notify_event(GdkEventCrossing* event) {
  if (event->detail != GDK_NOTIFY_INFERIOR) setHovered(false);
  return false;
}

bool SourceCard::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  activate();
  return true;
}

void SourceCard::on_realize() {
  Gtk::EventBox::on_realize();
  if (auto window = get_window()) {
    window->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
  }
}

}  // namespace tandrel
