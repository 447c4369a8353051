#include "controls/ui/toggle_row.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"

namespace tandrel {

ToggleRow::ToggleRow(const std::string& title, std::optional<std::string> subtitle, bool value,
                     std::function<void(bool)> onChanged, std::optional<std::string> icon)
    : value_(value) {
  get_style_context()->add_class("toggle-row");
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
  if (icon)
    row->pack_start(*Gtk::manage(new MaterialIcon(*icon, 18, kSecondaryColor)), Gtk::PACK_SHRINK);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  column->set_valign(Gtk::ALIGN_CENTER);
  auto line = [column](const std::string& text, std::optional<Rgba> color) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(1);
    styleLabel(*label, {.size = 12, .color = color});
    column->pack_start(*label, Gtk::PACK_SHRINK);
  };
  line(title, std::nullopt);
  if (subtitle) line(*subtitle, kSecondaryColor);
  row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  switch_.set_valign(Gtk::ALIGN_CENTER);
  switch_.set_active(value);
  row->pack_start(switch_, Gtk::PACK_SHRINK);
  add(*row);

  // The switch shows the owner's value: a user toggle is reported and
  // undone until the owner gives the new value.
  switch_.property_active().signal_changed().connect([this] {
    if (updating_ || switch_.get_active() == value_) return;
    report();
  });
  signal_button_release_event().connect([this](GdkEventButton* event) {
    if (event->button != 1) return false;
    report();
    return true;
  });
  setOnChanged(std::move(onChanged));
}

void ToggleRow::setValue(bool value) {
  value_ = value;
  updating_ = true;
  switch_.set_active(value);
  updating_ = false;
}

void ToggleRow::setOnChanged(std::function<void(bool)> onChanged) {
  onChanged_ = std::move(onChanged);
  switch_.set_sensitive(static_cast<bool>(onChanged_));
}

void ToggleRow::report() {
  const bool next = !value_;
  // Back to the shown value first, so a row whose owner keeps the value
  // stays honest; the owner's setValue moves the switch.
  setValue(value_);
  if (onChanged_) onChanged_(next);
}

}  // namespace tandrel
